import { act, createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { transformWithOxc } from 'vite';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, install_fake_shell, remove_fake_shell } from '../../test/fake_shell.js';
import { make_icon, reset_page, search_answer, stub_layout, type_into } from '../../test/icon_fixtures.js';
import { by_label, click, key, render, settle } from '../../test/render.jsx';

// jsdom has no canvas: a PNG is four signature bytes and the size.
vi.mock('../../lib/svg/raster.js', async (load_actual) => ({
  ...(await load_actual()),
  render_png_or_ico: vi.fn(async (svg, size) => new Uint8Array([0x89, 0x50, 0x4e, 0x47, size])),
}));

const SVG_NS = 'http://www.w3.org/2000/svg';
const svg = (body, view_box = '0 0 24 24') => `<svg xmlns="${SVG_NS}" viewBox="${view_box}" fill="#242725">${body}</svg>`;
const asset = (key, title, kind = 'icon', body = '<path d="M4 12h16"/>') => ({
  key,
  title,
  kind,
  svg: svg(body),
  license: 'MIT',
  source: kind === 'icon' ? 'Tabler Icons' : '插画包',
});

// The native side's projects, kept as the commands would.
function project_store(projects = [], assets = {}) {
  const state = { projects: [...projects], assets: { ...assets }, next: 100 };
  return {
    state,
    handlers: {
      project_list: () => [...state.projects].sort((a, b) => (a.name < b.name ? -1 : 1)),
      project_create: ({ name }) => {
        const found = state.projects.find((p) => p.name === name.trim());
        if (found) return found.id;
        state.next += 1;
        state.projects.push({ id: state.next, name: name.trim() });
        return state.next;
      },
      project_rename: ({ project, name }) => {
        if (state.projects.some((p) => p.name === name && p.id !== project)) throw '已存在同名项目';
        state.projects = state.projects.map((p) => (p.id === project ? { ...p, name } : p));
        return null;
      },
      project_delete: ({ project }) => {
        state.projects = state.projects.filter((p) => p.id !== project);
        return null;
      },
      project_assets: ({ project }) => state.assets[project] ?? [],
      project_add: ({ project, asset: added }) => {
        state.assets[project] = [added, ...(state.assets[project] ?? []).filter((a) => a.key !== added.key)];
        return null;
      },
      project_remove: ({ project, key: removed }) => {
        state.assets[project] = (state.assets[project] ?? []).filter((a) => a.key !== removed);
        return null;
      },
    },
  };
}

const ICONS = [make_icon(1, 'tabler', 'home'), make_icon(2, 'tabler', 'arrow-right'), make_icon(3, 'tabler', 'bolt')];

let mounted = null;
async function start({ projects = [], assets = {}, handlers = {}, language = 'zh' } = {}) {
  vi.resetModules();
  localStorage.setItem('kemrit.lang', language);
  const store = project_store(projects, assets);
  const files = new Map();
  const shell = install_fake_shell({
    search: () => search_answer(ICONS),
    record_library_use: () => null,
    record_recent_icon: () => null,
    icon_aliases: () => [],
    'plugin:clipboard-manager|write_text': () => null,
    'plugin:dialog|open': () => '/tmp/out/',
    'plugin:fs|write_text_file': ({ path, data }) => {
      files.set(path, data);
      return null;
    },
    'plugin:fs|write_file': ({ path, data }) => {
      files.set(path, Uint8Array.from(atob(data), (c) => c.charCodeAt(0)));
      return null;
    },
    ...store.handlers,
    ...handlers,
  });
  const { default: App } = await import('../../app/App.jsx');
  mounted = await render(<App />);
  await settle();
  return { shell, store, files };
}

const eventually = (check) => vi.waitFor(check, { timeout: 15000, interval: 10 });
const button = (text, root = document) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
const dialog = () => document.querySelector('dialog[open]');
const status = () => document.querySelector('.project-status').textContent;
const toast_text = () => document.querySelector('.toast')?.textContent ?? '';
const project_names = () => [...document.querySelectorAll('.project-open .project-name')].map((e) => e.textContent);

async function open_projects() {
  await click(by_label(document, '项目素材夹'));
}

async function open_project(name) {
  await open_projects();
  await click([...document.querySelectorAll('.project-open')].find((b) => b.textContent.includes(name)));
  await eventually(() => expect(document.querySelector('.project-loading')).toBeNull());
}

beforeEach(stub_layout);
afterEach(async () => {
  await reset_page(mounted);
  mounted = null;
});

describe('project list', () => {
  it('starts empty, creates a trimmed project, opens it, and sorts the list', async () => {
    const { shell } = await start({ projects: [{ id: 1, name: 'b 官网' }] });
    await open_projects();
    expect(document.querySelector('.projects-count').textContent).toBe('1');
    expect(by_label(document, '收藏分类').querySelector('[aria-pressed="true"]').textContent).toBe('项目素材');
    await click(button('新建项目'));
    expect(button('新建项目').disabled).toBe(true);
    const field = by_label(document, '新项目名称');
    expect(document.activeElement).toBe(field);
    expect(button('创建').disabled).toBe(true);
    await type_into(field, '  a 海报  ');
    await click(button('创建'));
    await eventually(() => expect(document.querySelector('.project-page h1')?.textContent).toBe('a 海报'));
    expect(shell.calls_of('project_create')).toEqual([{ name: 'a 海报' }]);
    await click(by_label(document, '返回项目列表'));
    expect(project_names()).toEqual(['a 海报', 'b 官网']);
    // The name of an existing project answers its id: no second row.
    await click(button('新建项目'));
    await type_into(by_label(document, '新项目名称'), 'b 官网');
    await click(button('创建'));
    await eventually(() => expect(document.querySelector('.project-page h1')?.textContent).toBe('b 官网'));
    await click(by_label(document, '返回项目列表'));
    expect(project_names()).toEqual(['a 海报', 'b 官网']);
  });

  it('shows a failed create under the form; Escape closes it and gives the focus back', async () => {
    await start({ handlers: { project_create: () => Promise.reject('项目名称需为 1–60 个字符') } });
    await open_projects();
    expect(document.querySelector('.empty-state h2').textContent).toBe('还没有项目');
    await click(button('新建项目'));
    const field = by_label(document, '新项目名称');
    expect(field.maxLength).toBe(60);
    await type_into(field, 'x');
    await click(button('创建'));
    await eventually(() => expect(document.querySelector('.project-create [role="alert"]')?.textContent).toBe('项目名称需为 1–60 个字符'));
    await key(field, { key: 'Escape' });
    expect(document.querySelector('.project-create')).toBeNull();
    await eventually(() => expect(document.activeElement).toBe(button('新建项目')));
    await click(button('新建项目'));
    expect(by_label(document, '新项目名称').value).toBe('');
    expect(document.querySelector('.project-create [role="alert"]')).toBeNull();
  });

  it('renames in a dialog that keeps a failure and cannot close while busy, then sorts and toasts', async () => {
    const pending = deferred();
    const { shell, store } = await start({ projects: [{ id: 1, name: 'a' }, { id: 2, name: 'b' }] });
    await open_projects();
    await click(by_label(document, '重命名项目 a'));
    const field = by_label(dialog(), '项目新名称');
    expect([field.value, document.activeElement === field, dialog().querySelector('h2').textContent]).toEqual(['a', true, '重命名项目']);
    await type_into(field, 'b');
    await click(button('保存', dialog()));
    await eventually(() => expect(dialog().querySelector('[role="alert"]')?.textContent).toBe('已存在同名项目'));

    const rename = store.handlers.project_rename;
    shell.handlers.project_rename = (args) => pending.promise.then(() => rename(args));
    await type_into(field, ' c ');
    await click(button('保存', dialog()));
    expect(button('保存', dialog()).disabled).toBe(true);
    await act(async () => dialog().dispatchEvent(new Event('cancel', { cancelable: true })));
    await click(by_label(dialog(), '关闭弹窗'));
    expect(dialog()).not.toBeNull();
    await act(async () => pending.resolve(null));
    await eventually(() => expect(dialog()).toBeNull());
    expect(project_names()).toEqual(['b', 'c']);
    expect(toast_text()).toContain('已重命名为「c」');
  });

  it('deletes a project after confirming', async () => {
    const { shell } = await start({ projects: [{ id: 1, name: 'a' }, { id: 2, name: 'b' }] });
    await open_projects();
    await click(by_label(document, '删除项目 a'));
    expect(dialog().querySelector('h2').textContent).toBe('删除「a」？');
    expect(document.activeElement).toBe(button('取消', dialog()));
    await click(button('删除项目', dialog()));
    await eventually(() => expect(dialog()).toBeNull());
    expect(shell.calls_of('project_delete')).toEqual([{ project: 1 }]);
    expect(project_names()).toEqual(['b']);
    expect(toast_text()).toContain('项目已删除');
  });
});

describe('project page', () => {
  const ASSETS = {
    5: [asset('icon:tabler/home', 'home'), asset('illustration:pack/reading', '阅读', 'illustration', '<circle r="4" fill="currentColor"/>')],
  };

  it('reads its assets again when a backup restore has replaced the database', async () => {
    const { store } = await start({ projects: [{ id: 5, name: '官网' }], assets: ASSETS });
    await open_project('官网');
    expect(document.querySelector('.project-count').textContent).toBe('2 项素材');
    store.state.assets[5] = [asset('icon:tabler/bolt', 'bolt')];
    const { announce_data_restored } = await import('../../shared/data_restore.js');
    await act(async () => announce_data_restored());
    await eventually(() => expect(document.querySelector('.project-count')?.textContent).toBe('1 项素材'));
    expect([...document.querySelectorAll('.asset-title')].map((e) => e.textContent)).toEqual(['bolt']);
  });

  it('lists the assets, copies sanitised SVG, removes one, and goes back to its row', async () => {
    const unsafe = asset('icon:tabler/bad', 'bad', 'icon', '<path d="M1 1" onclick="alert(1)"/><script>alert(2)</script>');
    const { shell } = await start({ projects: [{ id: 5, name: '官网' }], assets: { 5: [unsafe, ...ASSETS[5]] } });
    await open_project('官网');
    expect(document.querySelector('.project-count').textContent).toBe('3 项素材');
    const cards = [...document.querySelectorAll('.asset-card')];
    expect(cards.map((c) => c.querySelector('.asset-source').textContent)).toEqual(['图标 · Tabler Icons', '图标 · Tabler Icons', '插画 · 插画包']);
    const image = cards[2].querySelector('img');
    expect([image.getAttribute('draggable'), image.getAttribute('loading')]).toEqual(['false', 'lazy']);
    // currentColor shows in the theme's text colour.
    expect(decodeURIComponent(image.src)).toContain('color="#242725"');

    await click(button('复制 SVG', cards[0]));
    await eventually(() => expect(status()).toBe('SVG 已复制'));
    const copied = shell.calls_of('plugin:clipboard-manager|write_text')[0].text;
    expect(copied).not.toMatch(/onclick|script/);
    expect(shell.calls_of('record_library_use')).toEqual([{ prefix: 'tabler', action: 'copy' }]);
    await click(button('复制 SVG', cards[2]));
    await eventually(() => expect(shell.calls_of('plugin:clipboard-manager|write_text')).toHaveLength(2));
    expect(shell.calls_of('record_library_use')).toHaveLength(1);

    await click(by_label(document, '从项目移除 home'));
    await eventually(() => expect(document.querySelectorAll('.asset-card')).toHaveLength(2));
    expect(shell.calls_of('project_remove')).toEqual([{ project: 5, key: 'icon:tabler/home' }]);
    expect(shell.calls_of('project_assets')).toHaveLength(1);

    await click(by_label(document, '返回项目列表'));
    await eventually(() => expect(document.activeElement?.dataset.projectId).toBe('5'));
  });

  it('shows a failed load as its status, and the empty project with its browse buttons', async () => {
    await start({
      projects: [{ id: 5, name: '官网' }, { id: 6, name: '空' }],
      handlers: { project_assets: ({ project }) => (project === 5 ? Promise.reject('database is locked') : []) },
    });
    await open_projects();
    await click(document.querySelector('.project-open[data-project-id="5"]'));
    await eventually(() => expect(status()).toBe('database is locked'));
    expect(document.querySelector('.project-loading')).toBeNull();
    await click(by_label(document, '返回项目列表'));
    await click(document.querySelector('.project-open[data-project-id="6"]'));
    await eventually(() => expect(document.querySelector('.empty-state h2')?.textContent).toBe('项目还没有素材'));
    expect(button('批量导出')).toBeUndefined();
    await click(button('去选图标'));
    expect(document.querySelector('.project-page')).toBeNull();
    expect(document.querySelector('.icons-main')).not.toBeNull();
  });

  it('drops the answer for a project that is no longer shown', async () => {
    const slow = deferred();
    await start({
      projects: [{ id: 5, name: 'slow' }, { id: 6, name: 'fast' }],
      handlers: { project_assets: ({ project }) => (project === 5 ? slow.promise : [asset('icon:x/fast', 'fast')]) },
    });
    await open_projects();
    await click(document.querySelector('.project-open[data-project-id="5"]'));
    expect(document.querySelector('.project-loading').textContent).toBe('正在读取项目素材…');
    await click(by_label(document, '返回项目列表'));
    await click(document.querySelector('.project-open[data-project-id="6"]'));
    await eventually(() => expect(document.querySelectorAll('.asset-card')).toHaveLength(1));
    await act(async () => slow.resolve([asset('icon:x/a', 'a'), asset('icon:x/b', 'b')]));
    expect([...document.querySelectorAll('.asset-title')].map((e) => e.textContent)).toEqual(['fast']);
  });
});

describe('batch export', () => {
  const TWO = [asset('icon:tabler/home', 'home'), asset('illustration:pack/2fa', '2fa', 'illustration', '<rect width="4" height="4"/>')];

  async function export_as(format, { assets = TWO, handlers = {}, size = null } = {}) {
    const run = await start({ projects: [{ id: 5, name: '官网' }], assets: { 5: assets }, handlers });
    await open_project('官网');
    await click(button('批量导出'));
    expect(dialog().querySelector('h2').textContent).toBe(`批量导出「官网」（${assets.length} 项）`);
    await click(dialog().querySelector(`input[name="batch-format"][value="${format}"]`));
    if (size) await click(dialog().querySelector(`input[name="batch-size"][value="${size}"]`));
    await click(button('选择文件夹并导出', dialog()));
    return run;
  }

  it('offers the six formats in order and the PNG sizes, 64 first', async () => {
    await start({ projects: [{ id: 5, name: '官网' }], assets: { 5: TWO } });
    await open_project('官网');
    await click(button('批量导出'));
    const labels = [...by_label(dialog(), '批量导出格式').querySelectorAll('label')].map((l) => l.textContent);
    expect(labels).toEqual([
      'SVG 矢量原文件',
      'PNG 透明底图片',
      'React 单文件组件（.tsx）',
      'Vue 单文件组件（.vue）',
      'SVG Sprite 雪碧图（合并为 sprite.svg）',
      'React 组件包（合并为 icons.tsx）',
    ]);
    expect(by_label(dialog(), '批量导出尺寸')).toBeNull();
    await click(dialog().querySelector('input[value="png"]'));
    const sizes = [...by_label(dialog(), '批量导出尺寸').querySelectorAll('label')];
    expect(sizes.map((l) => l.textContent)).toEqual(['24 × 24 px', '32 × 32 px', '48 × 48 px', '64 × 64 px', '128 × 128 px', '256 × 256 px']);
    expect(dialog().querySelector('input[name="batch-size"]:checked').value).toBe('64');
  });

  it('writes nothing when the picker is cancelled or answers several folders, and stays open', async () => {
    for (const answer of [null, ['/tmp/a', '/tmp/b']]) {
      const { shell, files } = await export_as('svg', { handlers: { 'plugin:dialog|open': () => answer } });
      await eventually(() => expect(button('选择文件夹并导出', dialog()).disabled).toBe(false));
      expect(shell.calls_of('plugin:dialog|open')).toEqual([{ options: { directory: true, multiple: false, title: '导出「官网」素材' } }]);
      expect(files.size).toBe(0);
      expect(status()).toBe('');
      await mounted.unmount();
      mounted = null;
      remove_fake_shell();
    }
  });

  it('writes one sanitised SVG per asset with unique bases, and records icon exports', async () => {
    const assets = [
      asset('icon:tabler/Arrow', 'Arrow'),
      asset('icon:lucide/arrow', 'arrow', 'icon', '<path d="M1 1" onload="x()"/>'),
      asset('illustration:p/a', '../../etc/passwd', 'illustration'),
    ];
    const { shell, files } = await export_as('svg', { assets });
    await eventually(() => expect(dialog()).toBeNull());
    expect([...files.keys()]).toEqual(['/tmp/out/Arrow.svg', '/tmp/out/arrow-2.svg', '/tmp/out/etc-passwd.svg']);
    expect(files.get('/tmp/out/arrow-2.svg')).toBe(`<svg xmlns="${SVG_NS}" viewBox="0 0 24 24" fill="#242725"><path d="M1 1"/></svg>`);
    expect(shell.calls_of('record_library_use')).toEqual([
      { prefix: 'tabler', action: 'export' },
      { prefix: 'lucide', action: 'export' },
    ]);
    expect(status()).toBe('已导出 3 个 SVG 素材');
  });

  it('writes PNG bytes at the chosen size', async () => {
    const { files } = await export_as('png', { size: '128' });
    await eventually(() => expect(dialog()).toBeNull());
    expect([...files.keys()]).toEqual(['/tmp/out/home.png', '/tmp/out/2fa.png']);
    expect([...files.get('/tmp/out/home.png')]).toEqual([0x89, 0x50, 0x4e, 0x47, 128]);
    expect(status()).toBe('已导出 2 个 PNG 素材');
  });

  it('writes sprite.svg exactly, and XML that parses again', async () => {
    const assets = [asset('icon:tabler/Arrow', 'Arrow'), asset('icon:tabler/arrow', 'arrow', 'icon', ' <g><path d="M2 2"/></g> ')];
    const { files } = await export_as('sprite', { assets });
    await eventually(() => expect(dialog()).toBeNull());
    const text = files.get('/tmp/out/sprite.svg');
    expect(text).toBe(
      `<svg xmlns="${SVG_NS}" style="display:none">\n` +
        '  <symbol id="icon-arrow" viewBox="0 0 24 24">\n    <path d="M4 12h16"/>\n  </symbol>\n' +
        '  <symbol id="icon-arrow-2" viewBox="0 0 24 24">\n    <g><path d="M2 2"/></g>\n  </symbol>\n' +
        '</svg>\n',
    );
    expect(new DOMParser().parseFromString(text, 'image/svg+xml').getElementsByTagName('parsererror')).toHaveLength(0);
    expect(status()).toBe('已合并导出 sprite.svg（共 2 项）');
  });

  it('writes icons.tsx exactly', async () => {
    const { files } = await export_as('react-bundle');
    await eventually(() => expect(dialog()).toBeNull());
    expect(files.get('/tmp/out/icons.tsx')).toBe(
      'import type { SVGProps } from "react";\n\n' +
        'export function IconHome(props: SVGProps<SVGSVGElement>) {\n  return (\n' +
        `    <svg {...props} xmlns="${SVG_NS}" viewBox="0 0 24 24" fill="#242725"><path d="M4 12h16"/></svg>\n  );\n}\n\n` +
        'export function Icon2fa(props: SVGProps<SVGSVGElement>) {\n  return (\n' +
        `    <svg {...props} xmlns="${SVG_NS}" viewBox="0 0 24 24" fill="#242725"><rect width="4" height="4"/></svg>\n  );\n}\n`,
    );
    expect(status()).toBe('已合并导出 icons.tsx（共 2 个组件）');
  });

  it('writes .tsx and .vue files per asset', async () => {
    let run = await export_as('tsx');
    await eventually(() => expect(dialog()).toBeNull());
    expect([...run.files.keys()]).toEqual(['/tmp/out/home.tsx', '/tmp/out/2fa.tsx']);
    expect(run.files.get('/tmp/out/home.tsx')).toMatch(/^import type \{ SVGProps \} from "react";\n\nexport function Home\(props/);
    expect(run.files.get('/tmp/out/2fa.tsx')).toContain('export function Icon2fa(props');
    await mounted.unmount();
    mounted = null;
    run = await export_as('vue');
    await eventually(() => expect(dialog()).toBeNull());
    expect(run.files.get('/tmp/out/home.vue')).toBe(`<template>\n  ${svg('<path d="M4 12h16"/>')}\n</template>\n`);
    expect(status()).toBe('已导出 2 个 VUE 素材');
  });

  it('stops at a failing asset: earlier files stay, the status shows the error, the dialog stays open', async () => {
    const assets = [asset('icon:a/one', 'one'), asset('icon:a/two', 'two'), asset('icon:a/three', 'three')];
    const written = new Map();
    const { shell } = await export_as('svg', {
      assets,
      handlers: {
        'plugin:dialog|open': () => '/picked///',
        'plugin:fs|write_text_file': ({ path, data }) => {
          if (path.endsWith('two.svg')) throw '/picked/two.svg: Permission denied';
          written.set(path, data);
          return null;
        },
      },
    });
    await eventually(() => expect(status()).toBe('/picked/two.svg: Permission denied'));
    expect([...written.keys()]).toEqual(['/picked/one.svg']);
    expect(shell.calls_of('record_library_use')).toEqual([{ prefix: 'a', action: 'export' }]);
    expect(dialog()).not.toBeNull();
  });
});

describe('generated components compile', () => {
  // What a front-end build does with the files: TypeScript and JSX compiled,
  // then the component rendered.
  async function render_component(source, name) {
    const { code } = await transformWithOxc(source, 'icons.tsx', { jsx: { runtime: 'classic' } });
    const module = new Function('React', `${code.replace(/^export /gm, '')}\nreturn ${name};`);
    return renderToStaticMarkup(createElement(module({ createElement }), { className: 'x' }));
  }

  it('icons.tsx and a .tsx file, braces in text staying text', async () => {
    const texty = asset('icon:t/brace', 'brace', 'icon', '<text class="t" stroke-width="2">{alert(1)}</text><style>.t{fill:red}</style>');
    const { files } = await export_as_files([texty, asset('icon:t/home', 'home')], 'react-bundle');
    const bundle = files.get('/tmp/out/icons.tsx');
    expect(await render_component(bundle, 'IconHome')).toBe(`<svg class="x" xmlns="${SVG_NS}" viewBox="0 0 24 24" fill="#242725"><path d="M4 12h16"></path></svg>`);
    const brace = await render_component(bundle, 'IconBrace');
    expect(brace).toContain('<text class="t" stroke-width="2">{alert(1)}</text><style>.t{fill:red}</style>');
    await mounted.unmount();
    mounted = null;
    const single = await export_as_files([texty], 'tsx');
    expect(await render_component(single.files.get('/tmp/out/brace.tsx'), 'Brace')).toContain('{alert(1)}</text>');
  });

  async function export_as_files(assets, format) {
    const run = await start({ projects: [{ id: 5, name: 'p' }], assets: { 5: assets } });
    await open_project('p');
    await click(button('批量导出'));
    await click(dialog().querySelector(`input[value="${format}"]`));
    await click(button('选择文件夹并导出', dialog()));
    await eventually(() => expect(dialog()).toBeNull());
    return run;
  }
});

describe('adding to a project', () => {
  const three_targets = (fail_second) =>
    ICONS.map((icon, index) => ({
      load: vi.fn(async () => {
        if (fail_second && index === 1) throw new Error('读取失败');
        return asset(`icon:tabler/${icon.name}`, icon.name);
      }),
    }));

  async function open_dialog(targets, preferred = null, projects = [{ id: 1, name: 'a' }, { id: 2, name: 'b' }, { id: 3, name: 'c' }]) {
    // Loaded afresh, so that it talks to this test's shell.
    vi.resetModules();
    const { default: AddToProjectDialog } = await import('./AddToProjectDialog.jsx');
    const calls = { added: [], closed: 0, opened: 0 };
    mounted = await render(
      <AddToProjectDialog
        targets={targets}
        projects={projects}
        preferredProjectId={preferred}
        close={() => (calls.closed += 1)}
        added={(id, count) => calls.added.push([id, count])}
        openProjects={() => (calls.opened += 1)}
      />,
      { strict: true },
    );
    return calls;
  }

  it('offers the recent project first but preselects the browse-context project', async () => {
    install_fake_shell();
    localStorage.setItem('kemrit-recent-project', '3');
    await open_dialog(three_targets(false), 2);
    expect(dialog().querySelector('h2').textContent).toBe('将 3 个素材加入项目');
    const choices = [...by_label(dialog(), '选择项目').querySelectorAll('label')];
    expect(choices.map((c) => c.textContent)).toEqual(['c（最近使用）', 'a', 'b']);
    expect(dialog().querySelector('input:checked').value).toBe('2');
    await mounted.unmount();
    await open_dialog(three_targets(false));
    expect(dialog().querySelector('input:checked').value).toBe('3');
  });

  it('adds one after another; the second of three failing keeps the first and the recent project', async () => {
    const shell = install_fake_shell({ project_add: () => null });
    localStorage.setItem('kemrit-recent-project', '3');
    const targets = three_targets(true);
    const calls = await open_dialog(targets);
    expect(targets.map((t) => t.load.mock.calls.length)).toEqual([0, 0, 0]);
    await click(dialog().querySelector('input[value="1"]'));
    await click(button('加入此项目', dialog()));
    await eventually(() => expect(dialog().querySelector('[role="alert"]')?.textContent).toBe('Error: 读取失败'));
    expect(shell.calls_of('project_add')).toEqual([{ project: 1, asset: asset('icon:tabler/home', 'home') }]);
    expect(targets[2].load).not.toHaveBeenCalled();
    expect(localStorage.getItem('kemrit-recent-project')).toBe('3');
    expect(calls.added).toEqual([]);
    expect(button('加入此项目', dialog()).disabled).toBe(false);
  });

  it('stores the recent project after the last add and reports the count', async () => {
    const shell = install_fake_shell({ project_add: () => null });
    const calls = await open_dialog(three_targets(false));
    await click(button('加入此项目', dialog()));
    await eventually(() => expect(calls.added).toEqual([[1, 3]]));
    expect(shell.calls_of('project_add').map((c) => c.asset.key)).toEqual(['icon:tabler/home', 'icon:tabler/arrow-right', 'icon:tabler/bolt']);
    expect(localStorage.getItem('kemrit-recent-project')).toBe('1');
  });

  it('without projects asks for one first and opens the projects workspace', async () => {
    install_fake_shell();
    const calls = await open_dialog([three_targets(false)[0]], null, []);
    expect(dialog().querySelector('h2').textContent).toBe('加入项目素材夹');
    expect(dialog().textContent).toContain('请先新建项目，再加入素材。');
    await click(button('打开项目素材', dialog()));
    expect(calls.opened).toBe(1);
  });
});

describe('from the icons view', () => {
  const select = (id) => click(document.querySelector(`.icon-card[data-icon-id="${id}"]`));

  it('adds the selected icon; the toast names the project and opens it', async () => {
    const { store } = await start({ projects: [{ id: 4, name: '官网' }] });
    await eventually(() => expect(document.querySelectorAll('.icon-card')).toHaveLength(3));
    await select(1);
    await click(button('加入项目', document.querySelector('.detail-panel')));
    expect(dialog().querySelector('h2').textContent).toBe('加入项目素材夹');
    await click(button('加入此项目', dialog()));
    await eventually(() => expect(dialog()).toBeNull());
    expect(store.state.assets[4].map((a) => [a.key, a.title, a.kind, a.license, a.source])).toEqual([
      ['icon:tabler/home', 'home', 'icon', 'MIT', 'Tabler Icons'],
    ]);
    expect(toast_text()).toContain('已加入「官网」');
    await click(button('查看项目'));
    await eventually(() => expect(document.querySelector('.project-page h1')?.textContent).toBe('官网'));
    expect(document.querySelectorAll('.asset-card')).toHaveLength(1);
  });

  it('adds a batch of three and clears the selection', async () => {
    const { store } = await start({ projects: [{ id: 4, name: '官网' }] });
    await eventually(() => expect(document.querySelectorAll('.icon-card')).toHaveLength(3));
    for (const id of [1, 2, 3]) {
      await act(async () => document.querySelector(`.icon-card[data-icon-id="${id}"]`).dispatchEvent(new MouseEvent('click', { bubbles: true, ctrlKey: true })));
    }
    await click(button('加入项目', by_label(document, '批量操作')));
    await click(button('加入此项目', dialog()));
    await eventually(() => expect(toast_text()).toContain('已将 3 个素材加入项目'));
    expect(store.state.assets[4]).toHaveLength(3);
    expect(by_label(document, '批量操作')).toBeNull();
  });

  it('shows the browse bar for the project being filled, which preselects it', async () => {
    await start({ projects: [{ id: 4, name: 'a' }, { id: 9, name: '官网' }] });
    await open_project('官网');
    await click(button('去选图标'));
    await eventually(() => expect(document.querySelectorAll('.icon-card')).toHaveLength(3));
    await select(2);
    const bar = by_label(document, '当前项目');
    expect(bar.querySelector('.project-browse-name').title).toBe('官网');
    await click(button('加入项目', document.querySelector('.detail-panel')));
    expect(dialog().querySelector('input:checked').value).toBe('9');
    await click(by_label(dialog(), '关闭弹窗'));
    await click(by_label(document, '结束为项目选素材'));
    expect(by_label(document, '当前项目')).toBeNull();
  });
});
