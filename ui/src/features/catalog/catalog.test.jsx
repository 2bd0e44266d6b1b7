import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { start_app, stop_app } from '../../test/app_page.jsx';
import { deferred } from '../../test/fake_shell.js';
import { make_icon, search_answer, stub_layout, type_into } from '../../test/icon_fixtures.js';
import { by_label, click, settle } from '../../test/render.jsx';
import {
  check_due,
  CHECK_INTERVAL_MS,
  filter_catalog,
  next_check_due,
  RETRY_AFTER_FAILURE_MS,
  row_button,
  sort_catalog,
  svg_files,
} from './catalog_logic.js';

const entry = (prefix, name, count = 10, license = 'MIT') => ({ prefix, name, count, license, url: '' });

const CATALOG = [
  entry('zeta-x', 'Zeta'),
  entry('material-symbols', 'Material Symbols', 15810, 'Apache 2.0'),
  entry('alpha-x', 'alpha', 5, null),
  entry('ic', 'Google Material Icons', 10955, 'Apache 2.0'),
  entry('pepicons-pencil', 'Pepicons Pencil', 1275),
  entry('fa6-solid', 'Font Awesome 6 Solid', 1402, 'CC BY 4.0'),
  entry('lucide', 'Lucide', 2055, 'ISC'),
];

const SETS = [
  { prefix: 'lucide', name: 'Lucide', license: 'ISC', url: '', count: 2055, lineCount: 2055, fillCount: 0 },
  { prefix: 'ic', name: 'Google Material Icons', license: 'Apache 2.0', url: '', count: 10955, lineCount: 10, fillCount: 10 },
];

// Without `background_checks` the page reports itself offline, so that the
// background schedule stays out of what a test watches, however slow the
// machine (checks in the foreground do not look at it).
function start(handlers = {}, { background_checks = false } = {}) {
  if (!background_checks) vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
  return start_app({
    libraries: () => SETS,
    search: () => search_answer([make_icon(1)]),
    catalog: () => CATALOG,
    check_library_update: () => false,
    ...handlers,
  });
}

const eventually = (check) => vi.waitFor(check, { timeout: 15000, interval: 10 });
const dialog = () => document.querySelector('[role="dialog"][aria-label="添加图标库"]');
const rows = () => [...document.querySelectorAll('.catalog-row')];
const row = (prefix) => document.querySelector(`.catalog-row[data-prefix="${prefix}"]`);
const row_texts = () => rows().map((r) => r.dataset.prefix);
const banner_text = () => document.querySelector('[role="alert"] .error-text')?.textContent ?? '';
const toast_text = () => document.querySelector('[role="status"]')?.textContent ?? '';

async function open_catalog() {
  await click(by_label(document, '添加图标库'));
  await eventually(() => expect(rows().length).toBeGreaterThan(0));
}

beforeEach(stub_layout);

afterEach(async () => {
  await stop_app();
});

describe('catalog rules', () => {
  it('sorts by stars (no figures counting as -1, ties by name) or by name alone', () => {
    expect(sort_catalog(CATALOG, 'stars').map((e) => e.prefix)).toEqual([
      'fa6-solid',
      'ic', // 54335, as material-symbols: "Google …" comes first
      'material-symbols',
      'lucide',
      'pepicons-pencil',
      'alpha-x', // without figures, in name order
      'zeta-x',
    ]);
    expect(sort_catalog(CATALOG, 'name').map((e) => e.prefix)).toEqual([
      'alpha-x',
      'fa6-solid',
      'ic',
      'lucide',
      'material-symbols',
      'pepicons-pencil',
      'zeta-x',
    ]);
    // values of other JSON types, as the list may give them
    expect(sort_catalog([entry('b', null), entry('a', 7)], 'name').map((e) => e.prefix)).toEqual(['b', 'a']);
  });

  it('filters by the trimmed query in name or prefix, in lower case', () => {
    const cases = [
      ['', CATALOG.length],
      ['   ', CATALOG.length],
      ['  MATERIAL ', 2],
      ['fa6-', 1],
      ['symbolsmaterial', 0],
      ['icons ic', 1], // "{name} {prefix}" read as one text
    ];
    for (const [query, count] of cases) expect(filter_catalog(CATALOG, query), query).toHaveLength(count);
    expect(filter_catalog([entry('bi', null)], 'bi')).toHaveLength(1);
  });

  it('chooses the row button by installation, status, and what runs', () => {
    const cases = [
      [{ installed: false }, '安装', 'install', false, 'plus'],
      [{ installed: true }, '检查更新', 'check', false, 'refresh'],
      [{ installed: true, status: 'failed' }, '检查更新', 'check', false, 'refresh'],
      [{ installed: true, status: 'available' }, '更新', 'install', false, 'refresh'],
      [{ installed: true, status: 'current' }, '重新检查', 'check', false, 'refresh'],
      [{ installed: true, status: 'checking', checking: true }, '正在检查…', 'check', true, 'refresh'],
      [{ installed: false, installing: 'lucide', this_installing: true }, '处理中…', 'install', true, 'plus'],
      [{ installed: true, status: 'current', installing: 'other' }, '重新检查', 'check', true, 'refresh'],
    ];
    for (const [state, text, action, disabled, glyph] of cases) {
      const button = row_button(state);
      expect([button.text.zh ?? button.text.label, button.action, button.disabled, button.glyph], JSON.stringify(state)).toEqual([
        text,
        action,
        disabled,
        glyph,
      ]);
    }
  });

  it('keeps files named *.svg or typed image/svg+xml', () => {
    const files = [
      { name: 'a.svg', type: '' },
      { name: 'B.SVG', type: 'image/png' },
      { name: 'c', type: 'image/svg+xml' },
      { name: 'd.png', type: 'image/png' },
      { name: 'e.svg.png', type: '' },
    ];
    expect(svg_files(files).map((f) => f.name)).toEqual(['a.svg', 'B.SVG', 'c']);
  });

  it('makes the next check due after 24 hours, or 15 minutes after a failure', () => {
    expect(next_check_due(1000, true)).toBe(1000 + CHECK_INTERVAL_MS);
    expect(next_check_due(1000, false)).toBe(1000 + RETRY_AFTER_FAILURE_MS);
    const due = new Map([['a', 5000]]);
    expect([check_due(due, 'a', 4999), check_due(due, 'a', 5000), check_due(due, 'b', 0)]).toEqual([false, true, true]);
  });
});

describe('catalog dialog', () => {
  it('shows loading, then the rows by stars; filters, sorts, closes and offers a reload when empty', async () => {
    const answer = deferred();
    const shell = await start({ catalog: () => answer.promise });
    await click(by_label(document, '添加图标库'));
    expect(dialog()).not.toBeNull();
    expect(dialog().textContent).toContain('正在获取图标库目录…');
    await act(async () => answer.resolve(CATALOG));
    await eventually(() => expect(rows()).toHaveLength(7));
    expect(row_texts().slice(0, 3)).toEqual(['fa6-solid', 'ic', 'material-symbols']);
    // the title bar and the sidebar behind are inert while it is open
    expect(document.querySelector('.library-sidebar').hasAttribute('inert')).toBe(true);

    const lucide = row('lucide');
    expect(lucide.querySelector('.catalog-row-meta').textContent).toBe('2,055 个图标 · ISC');
    expect(row('alpha-x').querySelector('.catalog-row-meta').textContent).toBe('5 个图标 · 查看来源许可');
    const stars = lucide.querySelector('.catalog-stars');
    expect(stars.textContent).toBe('25,877 Stars');
    expect(stars.title).toBe('GitHub lucide-icons/lucide · 2026-11-20 · 2026-11-20');
    expect(row('zeta-x').querySelector('.catalog-row-activity')).toBeNull();
    expect(by_label(document, '安装 Zeta')).not.toBeNull();
    expect(by_label(document, '检查更新 Lucide')).not.toBeNull();

    await type_into(by_label(document, '搜索图标库，例如 Lucide、Tabler'), 'zzz');
    expect(dialog().textContent).toContain('没有找到匹配的图标库');
    await type_into(by_label(document, '搜索图标库，例如 Lucide、Tabler'), ' Material');
    expect(row_texts()).toEqual(['ic', 'material-symbols']);
    await act(async () => {
      const select = dialog().querySelector('.catalog-sort select');
      select.value = 'name';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(row_texts()).toEqual(['ic', 'material-symbols']);

    await click(by_label(document, '关闭图标库目录'));
    expect(dialog()).toBeNull();
    expect(document.querySelector('.library-sidebar').hasAttribute('inert')).toBe(false);

    shell.handlers.catalog = () => [];
    await click(by_label(document, '添加图标库'));
    const reload = await eventually(() => {
      const button = [...dialog().querySelectorAll('button')].find((b) => b.textContent === '重新加载目录');
      expect(button).toBeDefined();
      return button;
    });
    await click(reload);
    await eventually(() => expect(shell.calls_of('catalog')).toHaveLength(3));
    // the query stays for the next opening
    expect(by_label(document, '搜索图标库，例如 Lucide、Tabler').value).toBe(' Material');
  });

  it('keeps the sort picked while the catalog was loading when its answer renders before the change event', async () => {
    const answer = deferred();
    await start({ catalog: () => answer.promise });
    await click(by_label(document, '添加图标库'));
    const select = dialog().querySelector('.catalog-sort select');
    expect(select.value).toBe('stars');
    select.value = 'name';
    await act(async () => answer.resolve(CATALOG));
    await eventually(() => expect(rows()).toHaveLength(7));
    await act(async () => {
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(select.value).toBe('name');
    expect(row_texts()).toEqual(sort_catalog(CATALOG, 'name').map((e) => e.prefix));
    expect(row_texts()).not.toEqual(sort_catalog(CATALOG, 'stars').map((e) => e.prefix));
  });

  it('shows a failed catalog inside the dialog only, gone with the dialog; drops an answer that comes after closing', async () => {
    const shell = await start({ catalog: () => Promise.reject('无法连接下载源') });
    await click(by_label(document, '添加图标库'));
    await eventually(() => expect(dialog().querySelector('[role="alert"]')?.textContent).toBe('图标目录加载失败：无法连接下载源'));
    expect(document.querySelectorAll('[role="alert"]')).toHaveLength(1);
    await click(by_label(document, '关闭图标库目录'));
    expect(banner_text()).toBe('');

    const late = deferred();
    shell.handlers.catalog = () => late.promise;
    await click(by_label(document, '添加图标库'));
    await click(by_label(document, '关闭图标库目录'));
    await act(async () => late.resolve(CATALOG));
    await settle();
    expect(dialog()).toBeNull();
  });

  it('installs a set: the toast, the set current, recent mode off, the dialog still open', async () => {
    const install = deferred();
    const shell = await start({ install: () => install.promise });
    await click([...document.querySelectorAll('.sidebar-entry')].find((e) => e.textContent.includes('最近使用')));
    await open_catalog();
    await click(by_label(document, '安装 Zeta'));
    expect(row('zeta-x').querySelector('button').textContent).toBe('处理中…');
    // every row button waits while an installation runs
    expect(rows().every((r) => r.querySelector('button').disabled)).toBe(true);
    expect(shell.calls_of('install')).toEqual([{ prefix: 'zeta-x' }]);
    const libraries_before = shell.calls_of('libraries').length;
    await act(async () => install.resolve({ prefix: 'zeta-x', count: 12345 }));
    await eventually(() => expect(toast_text()).toContain('已安装 12,345 个图标'));
    expect(dialog()).not.toBeNull();
    await eventually(() => expect(shell.calls_of('search').at(-1)).toMatchObject({ library: 'zeta-x', favorites: false, page: 0 }));
    expect(shell.calls_of('recent_icons').length).toBeGreaterThan(0);
    expect(shell.calls_of('libraries').length).toBeGreaterThan(libraries_before);
  });

  it('installing or importing a set that was in the trash takes it out of the trash badge', async () => {
    let removed = [
      { prefix: 'zeta-x', name: 'Zeta', license: 'MIT', url: '', count: 10, custom: false },
      { prefix: 'custom-1', name: '品牌图标', license: '自定义图标', url: '', count: 1, custom: true },
    ];
    const shell = await start({
      removed_libraries: () => removed,
      install: ({ prefix }) => {
        removed = removed.filter((set) => set.prefix !== prefix);
        return { prefix, count: 10 };
      },
      import_custom_icons: ({ libraryName, items }) => {
        removed = removed.filter((set) => set.prefix !== 'custom-1');
        return { prefix: 'custom-1', name: libraryName, count: items.length, total: items.length };
      },
    });
    await eventually(() => expect(by_label(document, '回收站 (2)')).not.toBeNull());
    await open_catalog();
    await click(by_label(document, '安装 Zeta'));
    await eventually(() => expect(toast_text()).toContain('已安装 10 个图标'));
    await eventually(() => expect(by_label(document, '回收站 (1)')).not.toBeNull());
    const input = by_label(document, '选择本地 SVG 图标文件');
    const svg = Object.assign(new Blob(['<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0h1"/></svg>'], { type: 'image/svg+xml' }), {
      name: 'a.svg',
    });
    Object.defineProperty(input, 'files', { configurable: true, value: [svg] });
    await act(async () => input.dispatchEvent(new Event('change', { bubbles: true })));
    await eventually(() => expect(toast_text()).toContain('已导入 1 个自定义图标'));
    await eventually(() => expect(by_label(document, '回收站')).not.toBeNull());
    expect(shell.calls_of('removed_libraries').length).toBeGreaterThanOrEqual(3);
  });

  it('shows an update as an update, and a failed install with its action', async () => {
    const shell = await start({ check_library_update: () => true, install: () => Promise.reject('下载失败') });
    await open_catalog();
    await click(by_label(document, '检查更新 Lucide'));
    await eventually(() => expect(row('lucide').querySelector('.catalog-status').textContent).toBe('有更新'));
    expect(shell.calls_of('check_library_update')).toEqual([{ prefix: 'lucide', background: false }]);
    await click(by_label(document, '更新 Lucide'));
    await eventually(() => expect(banner_text()).toBe('更新失败，可重试：下载失败'));
    await click(by_label(document, '安装 Zeta'));
    await eventually(() => expect(banner_text()).toBe('安装失败，可重试：下载失败'));
  });

  it('a foreground check that fails marks the row and the banner, here and beside the heading', async () => {
    const check = deferred();
    await start({ check_library_update: () => check.promise });
    await click(document.querySelector('.sidebar-set[data-prefix="lucide"]'));
    const heading_button = () => document.querySelector('.set-update');
    expect(heading_button().textContent).toBe('检查更新');
    await open_catalog();
    await click(by_label(document, '检查更新 Lucide'));
    expect(by_label(document, '正在检查… Lucide').disabled).toBe(true);
    expect(heading_button().textContent).toBe('正在检查…');
    expect(heading_button().disabled).toBe(true);
    expect(row('lucide').querySelector('.catalog-row-activity .catalog-status')).toBeNull();
    await act(async () => check.reject('下载源返回 HTTP 503'));
    await eventually(() => expect(row('lucide').querySelector('.catalog-status').textContent).toBe('检查失败'));
    expect(banner_text()).toBe('检查更新失败，可重试：下载源返回 HTTP 503');
    expect(heading_button().textContent).toBe('检查更新');
    expect(heading_button().getAttribute('aria-label')).toBe('检查当前图标库更新');
  });
});

describe('update checks in the background', () => {
  const fake_time = () => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  const advance = (ms) => act(async () => vi.advanceTimersByTimeAsync(ms));

  it('checks every installed set 1.2 s after start, retries a failure after 15 minutes and a success after a day', async () => {
    fake_time();
    let fail_ic = true;
    const shell = await start(
      { check_library_update: ({ prefix }) => (prefix === 'ic' && fail_ic ? Promise.reject('offline') : false) },
      { background_checks: true },
    );
    await advance(1199);
    expect(shell.calls_of('check_library_update')).toEqual([]);
    await advance(1);
    await eventually(() => expect(shell.calls_of('check_library_update')).toHaveLength(2));
    // in the list order of the sets (the built-in ones in their own order), as background checks
    expect(shell.calls_of('check_library_update')).toEqual([
      { prefix: 'lucide', background: true },
      { prefix: 'ic', background: true },
    ]);
    // a background failure changes nothing visible
    expect(banner_text()).toBe('');
    // another pass finds nothing due
    await act(async () => document.dispatchEvent(new Event('visibilitychange')));
    await advance(0);
    expect(shell.calls_of('check_library_update')).toHaveLength(2);
    // the pass every 15 minutes comes just before the failed set is due again
    await advance(15 * 60 * 1000 - 1200);
    expect(shell.calls_of('check_library_update')).toHaveLength(2);
    fail_ic = false;
    await advance(60 * 1000);
    await act(async () => window.dispatchEvent(new Event('online')));
    await eventually(() => expect(shell.calls_of('check_library_update')).toHaveLength(3));
    expect(shell.calls_of('check_library_update')[2]).toEqual({ prefix: 'ic', background: true });
    // both are due a day after their last good check
    await advance(23 * 60 * 60 * 1000);
    expect(shell.calls_of('check_library_update')).toHaveLength(3);
    await advance(75 * 60 * 1000);
    await eventually(() => expect(shell.calls_of('check_library_update')).toHaveLength(5));
    expect(shell.calls_of('check_library_update').slice(3).map((c) => c.prefix)).toEqual(['lucide', 'ic']);
  });

  it('never looks a custom set up online: no background check, no update button beside its heading', async () => {
    fake_time();
    const brand = { prefix: 'custom-brand', name: '品牌图标', license: '自定义图标', url: '', count: 3, lineCount: 3, fillCount: 0 };
    const shell = await start({ libraries: () => [SETS[0], brand, SETS[1]] }, { background_checks: true });
    await advance(1200);
    await eventually(() => expect(shell.calls_of('check_library_update')).toHaveLength(2));
    // a day and one pass later, the same two again
    await advance(24 * 60 * 60 * 1000 + 15 * 60 * 1000);
    await eventually(() => expect(shell.calls_of('check_library_update')).toHaveLength(4));
    expect(shell.calls_of('check_library_update').map((c) => c.prefix)).toEqual(['lucide', 'ic', 'lucide', 'ic']);
    await click(document.querySelector('.sidebar-set[data-prefix="custom-brand"]'));
    expect(document.querySelector('.workspace-heading').textContent).toBe('品牌图标');
    expect(document.querySelector('.set-update')).toBeNull();
    await click(document.querySelector('.sidebar-set[data-prefix="lucide"]'));
    expect(document.querySelector('.set-update')).not.toBeNull();
  });

  it('does not check while offline or while a set installs', async () => {
    fake_time();
    const online = vi.spyOn(navigator, 'onLine', 'get').mockReturnValue(false);
    const install = deferred();
    const shell = await start({ install: () => install.promise }, { background_checks: true });
    await advance(2000);
    expect(shell.calls_of('check_library_update')).toEqual([]);
    online.mockReturnValue(true);
    await click(by_label(document, '添加图标库'));
    await advance(10);
    await click(by_label(document, '安装 Zeta'));
    await act(async () => window.dispatchEvent(new Event('online')));
    await advance(5000);
    expect(shell.calls_of('check_library_update')).toEqual([]);
    await act(async () => install.resolve({ prefix: 'zeta-x', count: 3 }));
    await advance(1200);
    // the installed set is current and due in a day; the others are checked now
    await eventually(() => expect(shell.calls_of('check_library_update').map((c) => c.prefix)).toEqual(['lucide', 'ic']));
  });
});

describe('custom set from local files', () => {
  const file = (name, type, text = `<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0h1"/></svg>`) =>
    Object.assign(new Blob([text], { type }), { name });

  async function choose(files) {
    const input = by_label(document, '选择本地 SVG 图标文件');
    const resets = [];
    Object.defineProperty(input, 'files', { configurable: true, value: files });
    Object.defineProperty(input, 'value', { configurable: true, get: () => 'C:\\fakepath\\x', set: (v) => resets.push(v) });
    await act(async () => input.dispatchEvent(new Event('change', { bubbles: true })));
    return resets;
  }

  it('imports only the SVG files of five, two of them PNG, and shows the new set', async () => {
    const shell = await start({ import_custom_icons: ({ libraryName, items }) => ({ prefix: 'custom-1', name: libraryName, count: items.length, total: items.length }) });
    await open_catalog();
    await type_into(by_label(document, '自定义图标库名称'), '  品牌图标 ');
    const resets = await choose([
      file('a.svg', 'image/svg+xml'),
      file('b.png', 'image/png', 'PNG'),
      file('C.SVG', ''),
      file('d.png', 'image/png', 'PNG'),
      file('e', 'image/svg+xml'),
    ]);
    await eventually(() => expect(toast_text()).toContain('已导入 3 个自定义图标到「品牌图标」'));
    const [call] = shell.calls_of('import_custom_icons');
    expect(call.libraryName).toBe('品牌图标');
    expect(call.items.map((i) => i.name)).toEqual(['a.svg', 'C.SVG', 'e']);
    expect(call.items[0].svg).toContain('<svg');
    expect(resets).toEqual(['']);
    expect(dialog()).toBeNull();
    await eventually(() => expect(shell.calls_of('search').at(-1)).toMatchObject({ library: 'custom-1', page: 0 }));
  });

  it('refuses a choice without SVG files, names an unnamed set, and shows a failure; the chooser is reset each time', async () => {
    const shell = await start({ import_custom_icons: () => Promise.reject('每次可导入 1–500 个 SVG 图标') });
    await open_catalog();
    let resets = await choose([file('a.png', 'image/png')]);
    expect(banner_text()).toBe('请选择 .svg 格式的图标文件');
    expect(resets).toEqual(['']);
    expect(shell.calls_of('import_custom_icons')).toEqual([]);
    resets = await choose([file('a.svg', '')]);
    await eventually(() => expect(banner_text()).toBe('导入自定义图标失败：每次可导入 1–500 个 SVG 图标'));
    expect(shell.calls_of('import_custom_icons')[0].libraryName).toBe('我的自定义图标');
    expect(resets).toEqual(['']);
    expect(dialog()).not.toBeNull();
  });
});

describe('renaming a set', () => {
  it('starts from the shown label, saves the trimmed name, and keeps the dialog on a failure', async () => {
    let fail = true;
    const shell = await start({ rename_library: () => (fail ? Promise.reject('名称无效') : null) });
    const entry_of = () => document.querySelector('.sidebar-set[data-prefix="lucide"]');
    await eventually(() => expect(entry_of()).not.toBeNull());
    await act(async () => entry_of().dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5, clientY: 5 })));
    await click([...document.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent === '重命名'));
    const field = by_label(document, '新图标库名称');
    expect(field.value).toBe('Lucide icon');
    expect(document.activeElement).toBe(field);
    const save = [...document.querySelectorAll('dialog button')].find((b) => b.textContent === '保存');
    await type_into(field, '   ');
    expect(save.disabled).toBe(true);
    await type_into(field, '  My Lucide ');
    await click(save);
    await eventually(() => expect(banner_text()).toBe('名称无效'));
    expect(document.querySelector('dialog[open]')).not.toBeNull();
    fail = false;
    const libraries_before = shell.calls_of('libraries').length;
    await click(save);
    await eventually(() => expect(toast_text()).toContain('已重命名为「My Lucide」'));
    expect(shell.calls_of('rename_library').at(-1)).toEqual({ prefix: 'lucide', name: 'My Lucide' });
    expect(document.querySelector('dialog[open]')).toBeNull();
    await eventually(() => expect(shell.calls_of('libraries').length).toBeGreaterThan(libraries_before));
  });
});
