import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { imported_series_id } from '../../lib/svg/series.js';
import { deferred, install_fake_shell } from '../../test/fake_shell.js';
import { reset_page, stub_layout } from '../../test/icon_fixtures.js';
import { catalog_item as item, imported_record as imported } from '../../test/trash_fixtures.js';
import { by_label, click, render, settle } from '../../test/render.jsx';

const CATALOG = {
  version: 1,
  libraries: [
    { id: 'mega-doodles', name: 'Mega Doodles', license: 'CC BY-SA 4.0', count: 40 },
    { id: 'kemrit-travel-postcards', name: '旅行明信片', license: '项目自制素材', count: 1 },
  ],
  items: [
    ...Array.from({ length: 40 }, (_, i) => item('mega-doodles', `d${i}`, `涂鸦 ${i}`, `Doodle ${i}`)),
    item('kemrit-travel-postcards', 'paris', '巴黎', 'Paris'),
  ],
};
const LUCIDE = { prefix: 'lucide', name: 'Lucide', license: 'ISC', url: '', count: 1200, custom: false };
const CUSTOM = { prefix: 'custom-brand', name: '品牌图标', license: '', url: '', count: 30, custom: true };
const icons = (n, prefix) =>
  Array.from({ length: n }, (_, i) => ({ id: i + 1, name: `${prefix}-${i}`, width: i === 0 ? 0 : 24, height: 24, body: '<path d="M4 12h16"/>' }));

let mounted = null;

// The application with the trash open; the shell answers as a fresh start
// would plus `handlers`.
async function open_trash(handlers = {}, { language = 'zh', catalog = CATALOG } = {}) {
  vi.resetModules();
  localStorage.setItem('kemrit.lang', language);
  // `catalog` may be a promise: the file arrives when it settles (null: not found).
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url) => {
      const file = url === '/illustrations/catalog.json' ? await catalog : null;
      return file ? { ok: true, json: async () => structuredClone(file) } : { ok: false };
    }),
  );
  const shell = install_fake_shell({
    imported_illustrations: () => [],
    removed_library_preview: ({ prefix, limit }) => icons(Math.min(limit, prefix === 'lucide' ? 1200 : 30), prefix),
    restore_library: () => null,
    purge_library: () => null,
    restore_illustration: () => null,
    purge_illustration: () => null,
    ...handlers,
  });
  const { default: App } = await import('../../app/App.jsx');
  mounted = await render(<App />);
  await settle();
  // The label carries the count once the rail has it.
  await click(document.querySelector(`nav.workspace-rail button[aria-label^="${language === 'en' ? 'Trash' : '回收站'}"]`));
  await settle();
  return shell;
}

const eventually = (check) => vi.waitFor(check, { timeout: 15000, interval: 10 });
const main = () => document.querySelector('.trash-main');
const button_named = (text, root = document) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
const row = (key) => document.querySelector(`[data-key="${key}"]`);
const dialogs = () => [...document.querySelectorAll('dialog[open]')];
const top_dialog = () => dialogs().at(-1);
const toast = () => document.querySelector('.toast')?.textContent ?? '';
const category = (id) => document.querySelector(`[data-category="${id}"]`);
const escape = (dialog) => act(async () => dialog.dispatchEvent(new Event('cancel', { cancelable: true })));

beforeEach(stub_layout);

afterEach(async () => {
  await reset_page(mounted);
  mounted = null;
});

describe('loading', () => {
  it('reads the four lists together and counts each failure as empty', async () => {
    const gate = deferred();
    const waiting = (command) => () => gate.promise.then(() => Promise.reject(`${command} failed`));
    const shell = await open_trash(
      {
        removed_libraries: waiting('removed_libraries'),
        trashed_illustrations: waiting('trashed_illustrations'),
        imported_illustrations: waiting('imported_illustrations'),
      },
      { catalog: gate.promise.then(() => null) },
    );
    expect(main().textContent).toContain('正在读取回收站…');
    expect(shell.names()).toContain('imported_illustrations');
    // The two lists of the rail's count, then the view's three, all unanswered.
    expect(shell.names().filter((n) => n === 'removed_libraries')).toHaveLength(2);
    expect(fetch).toHaveBeenCalledWith('/illustrations/catalog.json');
    await act(async () => gate.resolve());
    await eventually(() => expect(main().textContent).toContain('回收站是空的'));
    expect(button_named('清空回收站')).toBeUndefined();
    expect(main().querySelector('[role="alert"]')).toBeNull();
    expect([...document.querySelectorAll('.trash-sidebar .sidebar-count')].map((c) => c.textContent)).toEqual(['0', '0', '0', '0']);
  });

  it('shows a long trash in steps, busy until every entry is there', async () => {
    // Frames run when the test says so.
    const frames = [];
    vi.stubGlobal('requestAnimationFrame', (callback) => frames.push(callback));
    const next_frame = () => act(async () => frames.splice(0).forEach((callback) => callback(performance.now())));
    const hidden = Array.from({ length: 150 }, (_, i) => `mega-doodles/d${i}`);
    await open_trash({ trashed_illustrations: () => ({ hiddenIds: hidden, imported: [] }) });
    await eventually(() => expect(document.querySelectorAll('.trash-card')).toHaveLength(40));
    expect(document.querySelector('.trash-sections').getAttribute('aria-busy')).toBe('true');
    expect(document.querySelector('.trash-section-count').textContent).toBe('150');
    await next_frame();
    expect(document.querySelectorAll('.trash-card')).toHaveLength(100);
    await next_frame();
    expect(document.querySelectorAll('.trash-card')).toHaveLength(150);
    expect(document.querySelector('.trash-sections').getAttribute('aria-busy')).toBe('false');
    expect([...document.querySelectorAll('.trash-card')].map((c) => c.dataset.key)).toEqual(hidden.map((id) => `illu:${id}`));
  });

  it('reads its lists again after a backup restore', async () => {
    let removed = [LUCIDE];
    await open_trash({ removed_libraries: () => removed });
    await eventually(() => expect(row('icon:lucide')).not.toBeNull());
    await click(row('icon:lucide'));
    expect(dialogs()).toHaveLength(1);
    removed = [CUSTOM];
    const { announce_data_restored } = await import('../../shared/data_restore.js');
    await act(async () => announce_data_restored());
    await eventually(() => expect(row('icon:custom-brand')).not.toBeNull());
    expect(row('icon:lucide')).toBeNull();
    expect(dialogs()).toHaveLength(0);
  });

  it('names an empty category apart from an empty trash', async () => {
    await open_trash({ removed_libraries: () => [LUCIDE] }, { catalog: null });
    await eventually(() => expect(row('icon:lucide')).not.toBeNull());
    await click(category('illu-items'));
    expect(main().textContent).toContain('该分类下暂无已删除内容');
    expect(category('illu-items').getAttribute('aria-current')).toBe('true');
    await click(category('icon-libs'));
    expect(row('icon:lucide')).not.toBeNull();
  });
});

describe('previews', () => {
  it('previews a removed set: 48 icons in the theme colour, the note only above 48', async () => {
    const slow = deferred();
    const shell = await open_trash({
      removed_libraries: () => [LUCIDE, CUSTOM],
      removed_library_preview: ({ prefix, limit }) => (prefix === 'lucide' ? slow.promise.then(() => icons(limit, prefix)) : icons(30, prefix)),
    });
    await eventually(() => expect(row('icon:lucide')).not.toBeNull());
    expect(row('icon:lucide').textContent).toContain('1,200 个图标');
    expect(row('icon:lucide').textContent).toContain('内置图标库');
    expect(row('icon:custom-brand').textContent).toContain('自定义导入');

    await click(row('icon:lucide'));
    expect(top_dialog().textContent).toContain('正在加载图标预览…');
    expect(top_dialog().querySelector('h2').textContent).toBe('Lucide');
    expect(shell.calls_of('removed_library_preview')).toEqual([{ prefix: 'lucide', limit: 48 }]);
    await act(async () => slow.resolve());
    await eventually(() => expect(top_dialog().querySelectorAll('.trash-preview-icons img')).toHaveLength(48));
    expect(top_dialog().querySelector('.trash-preview-subtitle').textContent).toBe('共 1,200 个图标（预览前 48 个）');
    const first = decodeURIComponent(top_dialog().querySelector('.trash-preview-icons img').getAttribute('src'));
    expect(first).toMatch(/^data:image\/svg\+xml;charset=utf-8,<svg /);
    expect(first).toContain('viewBox="0 0 24 24"');
    expect(first).toContain('color="#242725"');
    expect(top_dialog().querySelector('svg[viewBox="0 0 24 24"] path[d="M4 12h16"]')).toBeNull();

    await click(by_label(top_dialog(), '关闭弹窗'));
    await click(button_named('查看', row('icon:custom-brand')));
    await eventually(() => expect(top_dialog().querySelectorAll('.trash-preview-icons img')).toHaveLength(30));
    expect(top_dialog().querySelector('.trash-preview-subtitle').textContent).toBe('共 30 个图标');
  });

  it('drops the answer for a set no longer previewed', async () => {
    const answers = { lucide: deferred(), 'custom-brand': deferred() };
    await open_trash({
      removed_libraries: () => [LUCIDE, CUSTOM],
      removed_library_preview: ({ prefix }) => answers[prefix].promise,
    });
    await eventually(() => expect(row('icon:lucide')).not.toBeNull());
    await click(row('icon:lucide'));
    await click(by_label(top_dialog(), '关闭弹窗'));
    await click(row('icon:custom-brand'));
    await act(async () => answers.lucide.resolve(icons(48, 'lucide')));
    await settle();
    expect(top_dialog().querySelector('h2').textContent).toBe('品牌图标');
    expect(top_dialog().textContent).toContain('正在加载图标预览…');
    await act(async () => answers['custom-brand'].reject('图标库不存在'));
    await eventually(() => expect(top_dialog().querySelector('[role="alert"] .error-text').textContent).toBe('图标库不存在'));
    expect(top_dialog().textContent).toContain('暂无可预览图标');
  });

  it('previews an imported series whose imports were purged as empty, and a series from the catalog', async () => {
    const gone = imported_series_id('旧系列');
    await open_trash({
      trashed_illustrations: () => ({ hiddenIds: [`library/${gone}`, 'library/mega-doodles'], imported: [] }),
    });
    await eventually(() => expect(row(`illu:library/${gone}`)).not.toBeNull());
    expect(row(`illu:library/${gone}`).textContent).not.toContain('幅插画');
    expect(row(`illu:library/${gone}`).textContent).toContain('我的导入');
    await click(row(`illu:library/${gone}`));
    expect(top_dialog().textContent).toContain('暂无可预览插画');
    expect(top_dialog().querySelector('.trash-preview-subtitle').textContent).toBe('共 0 幅插画');
    await click(by_label(top_dialog(), '关闭弹窗'));

    expect(row('illu:library/mega-doodles').textContent).toContain('40 幅插画');
    await click(row('illu:library/mega-doodles'));
    expect(top_dialog().querySelectorAll('.trash-preview-pictures img')).toHaveLength(24);
    expect(top_dialog().querySelector('.trash-preview-pictures img').getAttribute('src')).toBe('/illustrations/mega-doodles/d0.svg');
    expect(top_dialog().querySelector('.trash-preview-subtitle').textContent).toBe('共 40 幅插画（预览前 24 幅）');
  });
});

describe('restore and purge', () => {
  it('restores a hidden illustration and a set, keeping one entry to one action at a time', async () => {
    const restoring = deferred();
    const shell = await open_trash({
      removed_libraries: () => [LUCIDE],
      trashed_illustrations: () => ({ hiddenIds: ['kemrit-travel-postcards/paris'], imported: [] }),
      restore_illustration: () => restoring.promise,
    });
    await eventually(() => expect(row('illu:kemrit-travel-postcards/paris')).not.toBeNull());
    const card = row('illu:kemrit-travel-postcards/paris');
    expect(card.querySelector('.trash-card-source').textContent).toBe('旅行明信片');
    await click(button_named('恢复', card));
    expect(button_named('恢复', card).disabled).toBe(true);
    expect(button_named('永久删除', card).disabled).toBe(true);
    expect(button_named('恢复', row('icon:lucide')).disabled).toBe(false);
    await click(button_named('恢复', card));
    expect(shell.calls_of('restore_illustration')).toEqual([{ id: 'kemrit-travel-postcards/paris' }]);

    const counted = shell.names().filter((n) => n === 'trashed_illustrations').length;
    await act(async () => restoring.resolve(null));
    await eventually(() => expect(row('illu:kemrit-travel-postcards/paris')).toBeNull());
    expect(toast()).toBe('已恢复「巴黎」');
    expect(shell.names().filter((n) => n === 'trashed_illustrations').length).toBe(counted + 1);

    const listed = shell.names().filter((n) => n === 'libraries').length;
    await click(button_named('恢复', row('icon:lucide')));
    await eventually(() => expect(row('icon:lucide')).toBeNull());
    expect(toast()).toBe('已恢复图标库「Lucide」');
    // The icons view reads its sets again.
    await eventually(() => expect(shell.names().filter((n) => n === 'libraries').length).toBe(listed + 1));
    expect(main().textContent).toContain('回收站是空的');
  });

  it('asks before a purge; Escape closes the question before the preview, and the preview while the purge runs', async () => {
    const first = deferred();
    let attempts = 0;
    const shell = await open_trash({
      removed_libraries: () => [CUSTOM],
      purge_library: () => {
        attempts += 1;
        return attempts === 1 ? Promise.reject('database is locked') : first.promise;
      },
    });
    await eventually(() => expect(row('icon:custom-brand')).not.toBeNull());
    await click(row('icon:custom-brand'));
    await click(button_named('永久删除', top_dialog()));
    expect(dialogs()).toHaveLength(2);
    expect(top_dialog().querySelector('h2').textContent).toBe('永久删除「品牌图标」？');
    expect(top_dialog().textContent).toContain('永久删除后将彻底清除该自定义图标库的所有 SVG 数据，无法再恢复。');
    await escape(top_dialog());
    expect(dialogs()).toHaveLength(1);
    expect(top_dialog().querySelector('h2').textContent).toBe('品牌图标');

    // A failure stays shown in the question, which stays open.
    await click(button_named('永久删除', top_dialog()));
    await click(button_named('确认永久删除', top_dialog()));
    await eventually(() => expect(top_dialog().querySelector('[role="alert"] .error-text').textContent).toBe('database is locked'));
    expect(dialogs()).toHaveLength(2);

    await click(button_named('确认永久删除', top_dialog()));
    expect(button_named('删除中…', top_dialog()).disabled).toBe(true);
    expect(by_label(top_dialog(), '关闭弹窗').disabled).toBe(true);
    await escape(top_dialog());
    expect(dialogs()).toHaveLength(1);
    expect(top_dialog().querySelector('h2').textContent).toBe('永久删除「品牌图标」？');
    await act(async () => first.resolve(null));
    await eventually(() => expect(dialogs()).toHaveLength(0));
    expect(toast()).toBe('已永久删除「品牌图标」');
    expect(row('icon:custom-brand')).toBeNull();
    expect(shell.calls_of('purge_library')).toEqual([{ prefix: 'custom-brand' }, { prefix: 'custom-brand' }]);
  });

  it('never empties the trash beside a restore or purge of one entry, and starts none while emptying', async () => {
    const answers = { restore: deferred(), purge: deferred(), empty: deferred() };
    const shell = await open_trash({
      removed_libraries: () => [LUCIDE, CUSTOM],
      trashed_illustrations: () => ({ hiddenIds: ['kemrit-travel-postcards/paris'], imported: [] }),
      restore_library: () => answers.restore.promise,
      purge_illustration: () => answers.purge.promise,
      purge_library: () => answers.empty.promise,
    });
    await eventually(() => expect(row('icon:lucide')).not.toBeNull());
    const emptying_button = () => button_named('清空回收站');
    const paris = () => row('illu:kemrit-travel-postcards/paris');
    expect(emptying_button().disabled).toBe(false);

    // A restore runs: no emptying; another entry may still be purged.
    await click(button_named('恢复', row('icon:lucide')));
    expect(emptying_button().disabled).toBe(true);
    await click(emptying_button());
    expect(dialogs()).toHaveLength(0);
    expect(button_named('恢复', row('icon:custom-brand')).disabled).toBe(false);
    await click(button_named('永久删除', paris()));
    await click(button_named('确认永久删除', top_dialog()));
    expect(shell.calls_of('purge_illustration')).toEqual([{ id: 'kemrit-travel-postcards/paris' }]);
    await act(async () => answers.restore.resolve(null));
    await eventually(() => expect(row('icon:lucide')).toBeNull());
    // The purge still runs.
    expect(emptying_button().disabled).toBe(true);
    await act(async () => answers.purge.resolve(null));
    await eventually(() => expect(paris()).toBeNull());
    expect(emptying_button().disabled).toBe(false);

    // Emptying runs: no entry can be restored or purged meanwhile.
    await click(emptying_button());
    await click(button_named('确认清空', top_dialog()));
    expect(button_named('清空中…', top_dialog()).disabled).toBe(true);
    expect(button_named('恢复', row('icon:custom-brand')).disabled).toBe(true);
    expect(button_named('永久删除', row('icon:custom-brand')).disabled).toBe(true);
    await click(button_named('恢复', row('icon:custom-brand')));
    expect(shell.calls_of('restore_library')).toEqual([{ prefix: 'lucide' }]);
    await act(async () => answers.empty.resolve(null));
    await eventually(() => expect(toast()).toBe('回收站已清空'));
    expect(shell.calls_of('purge_library')).toEqual([{ prefix: 'custom-brand' }]);
  });

  it('reads the lists again when emptying stops at a failure, and empties them when it ends', async () => {
    let purged = new Set();
    const hidden = ['library/mega-doodles', 'mega-doodles/d1', 'foo/bar'];
    const shell = await open_trash({
      removed_libraries: () => [LUCIDE, CUSTOM].filter((s) => !purged.has(s.prefix)),
      trashed_illustrations: () => ({ hiddenIds: hidden.filter((id) => !purged.has(id)), imported: [imported(7)].filter((r) => !purged.has(r.id)) }),
      purge_library: ({ prefix }) => void purged.add(prefix),
      purge_illustration: ({ id }) => {
        if (id === 'mega-doodles/d1' && !purged.has('failed once')) {
          purged.add('failed once');
          throw 'database is locked';
        }
        purged.add(id);
        return null;
      },
    });
    await eventually(() => expect(button_named('清空回收站')).toBeDefined());
    await click(button_named('清空回收站'));
    expect(top_dialog().querySelector('h2').textContent).toBe('清空回收站（共 6 项）？');
    await click(button_named('确认清空', top_dialog()));
    await eventually(() => expect(top_dialog().querySelector('[role="alert"] .error-text').textContent).toBe('database is locked'));
    // The two sets and the series are gone from the list too; the rail agrees.
    await eventually(() => expect(top_dialog().querySelector('h2').textContent).toBe('清空回收站（共 3 项）？'));
    expect(row('icon:lucide')).toBeNull();
    expect(row('illu:library/mega-doodles')).toBeNull();
    await eventually(() => expect(by_label(document, '回收站 (3)')).not.toBeNull());

    const before = shell.calls.length;
    await click(button_named('确认清空', top_dialog()));
    await eventually(() => expect(toast()).toBe('回收站已清空'));
    expect(shell.calls.slice(before, before + 3)).toEqual([
      ['purge_illustration', { id: 'mega-doodles/d1' }],
      ['purge_illustration', { id: 'foo/bar' }],
      ['purge_illustration', { id: imported(7).id }],
    ]);
    expect(dialogs()).toHaveLength(0);
    expect(main().textContent).toContain('回收站是空的');
    await eventually(() => expect(by_label(document, '回收站')).not.toBeNull());
  });
});

it('speaks English where the texts have an English twin', async () => {
  await open_trash(
    {
      removed_libraries: () => [LUCIDE],
      trashed_illustrations: () => ({ hiddenIds: ['kemrit-travel-postcards/paris'], imported: [imported(3)] }),
    },
    { language: 'en' },
  );
  await eventually(() => expect(row('icon:lucide')).not.toBeNull());
  expect([...document.querySelectorAll('.trash-sidebar .sidebar-entry-name')].map((e) => e.textContent)).toEqual([
    'All Deleted',
    'Icons',
    'Series',
    'Illustrations',
  ]);
  expect(row('icon:lucide').textContent).toContain('1,200 icons');
  expect(row('icon:lucide').textContent).toContain('Built-in Library');
  const paris = row('illu:kemrit-travel-postcards/paris');
  expect(paris.querySelector('.trash-card-title').textContent).toBe('Paris');
  expect(paris.querySelector('.trash-card-source').textContent).toBe('Travel Postcards');
  await click(row('icon:lucide'));
  await eventually(() => expect(top_dialog().querySelector('.trash-preview-subtitle').textContent).toBe('1,200 icons (previewing first 48)'));
  await click(by_label(top_dialog(), '关闭弹窗'));
  await click(paris.querySelector('.trash-card-picture'));
  expect(top_dialog().querySelector('.trash-preview-subtitle').textContent).toBe('Source: Travel Postcards');
  expect(top_dialog().querySelector('.trash-preview-single img').getAttribute('src')).toBe('/illustrations/kemrit-travel-postcards/paris.svg');
  await click(button_named('Restore', top_dialog()));
  await eventually(() => expect(toast()).toBe('Restored "Paris"'));
  expect(dialogs()).toHaveLength(0);
});
