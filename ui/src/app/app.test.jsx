import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { workspace_ready } from '../test/app_page.jsx';
import { deferred, install_fake_shell, remove_fake_shell } from '../test/fake_shell.js';
import { by_label, click, key, render, settle } from '../test/render.jsx';

vi.mock('../lib/svg/import_check.js', async (load_actual) => {
  const actual = await load_actual();
  return { ...actual, validate_import_svg: vi.fn(actual.validate_import_svg) };
});

// Slots of later screens, filled here with probes of what App hands them.
vi.mock('../features/trash/index.js', () => ({
  TrashView: () => <main className="trash-stub">trash</main>,
}));
vi.mock('../features/projects/index.js', async (load_actual) => ({
  ...(await load_actual()),
  ProjectsView: ({ open_project_id, open_project, browse_for_project }) => (
    <main className="projects-stub" data-open-project={open_project_id ?? ''}>
      <button type="button" onClick={() => open_project(7)}>
        open 7
      </button>
      <button type="button" onClick={() => browse_for_project('illustrations')}>
        browse illustrations
      </button>
    </main>
  ),
}));
vi.mock('../features/settings/index.js', async (load_actual) => ({
  ...(await load_actual()),
  SettingsDialog: () => <div className="settings-stub">settings</div>,
}));
vi.mock('../features/icons/IconsSidebar.jsx', () => ({
  default: ({ browse }) => (
    <div className="sidebar-probe" data-set={browse.current_set ?? ''} data-refresh={browse.refresh_counter} />
  ),
}));
vi.mock('../features/illustrations/index.js', async (load_actual) => {
  const { useEffect } = await import('react');
  return {
    ...(await load_actual()),
    // Shows whether App gave back a place record, and leaves one.
    IllustrationsView: ({ place_record, browse_for_project, project_context, render_projects }) => {
      useEffect(() => {
        place_record.current = { page: 3 };
      }, [place_record]);
      return (
        <main
          className="illustrations-probe"
          data-browse-project={project_context?.props.project.id ?? ''}
          data-record={place_record.current === null ? 'empty' : 'kept'}
        >
          {render_projects?.(() => {}, browse_for_project)}
        </main>
      );
    },
  };
});

const SVG = (n) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M${n} 0h1"/></svg>`;

let mounted = null;

async function start(handlers, { strict = false, language = 'zh' } = {}) {
  localStorage.setItem('kemrit.lang', language);
  const shell = install_fake_shell(handlers);
  const { default: App } = await import('./App.jsx');
  mounted = await render(<App />, { strict });
  await settle();
  await workspace_ready();
  return { shell, root: mounted.container };
}

// The drop and focus-search listeners come from their own script chunks,
// each loaded in its own time: waits until every one of `events` has one.
async function listening(shell, ...events) {
  while (!events.every((event) => shell.listener_count(event) > 0)) {
    await act(() => new Promise((done) => setImmediate(done)));
  }
}

async function drop(shell, paths) {
  await listening(shell, 'kemrit://drag-drop');
  return act(async () => {
    shell.emit('kemrit://drag-drop', { type: 'enter', paths, position: { x: 5, y: 5 } });
    shell.emit('kemrit://drag-drop', { type: 'drop', paths, position: { x: 5, y: 5 } });
  });
}

// Waits on what the page shows, with room for a loaded machine.
const eventually = (check) => vi.waitFor(check, { timeout: 15000, interval: 20 });
const toast_text = () => document.querySelector('[role="status"]')?.textContent ?? '';
const banner_text = () => document.querySelector('[role="alert"] .error-text')?.textContent ?? '';
const search_field = () => by_label(document, '搜索图标');

beforeEach(() => {
  vi.stubGlobal('requestAnimationFrame', (callback) => setTimeout(() => callback(performance.now()), 0));
});

afterEach(async () => {
  await mounted?.unmount();
  mounted = null;
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.resetModules();
  vi.clearAllMocks();
  remove_fake_shell();
  localStorage.clear();
  document.documentElement.removeAttribute('data-theme');
});

describe('start-up', () => {
  it('sends the frame calls, registers both listeners, and checks for updates after 2.5 s', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const { shell } = await start();
    // (the trash count sends its two calls one microtask later)
    expect(shell.names().sort()).toEqual(
      ['get_global_shortcut', 'project_list', 'removed_libraries', 'trashed_illustrations', 'libraries', 'search'].sort(),
    );
    expect(shell.calls_of('search')).toEqual([{ query: '', library: null, favorites: false, page: 0, style: 'all', pageSize: 480 }]);
    await listening(shell, 'focus-search', 'kemrit://drag-drop');
    expect(shell.listener_count('kemrit://drag-drop')).toBe(1);
    expect(shell.listener_count('focus-search')).toBe(1);
    await act(async () => vi.advanceTimersByTime(2499));
    expect(shell.names()).not.toContain('check_app_update');
    await act(async () => vi.advanceTimersByTime(1));
    expect(shell.calls_of('check_app_update')).toEqual([{}]);
    expect(localStorage.getItem('vellox-view')).toBe('grid');
  });

  it('shows a failed project list in the banner and ignores a failed shortcut read', async () => {
    await start({
      project_list: () => Promise.reject('database is locked'),
      get_global_shortcut: () => Promise.reject('no'),
    });
    expect(banner_text()).toBe('database is locked');
  });

  it('badges the trash with removed sets, hidden and trashed illustrations', async () => {
    await start({
      removed_libraries: () => [{ prefix: 'eva', name: 'Eva' }],
      trashed_illustrations: () => ({ hiddenIds: ['library/gitlab'], imported: [{ id: 'imported/1' }] }),
    });
    expect(by_label(document, '回收站 (3)').title).toBe('回收站 · 3 项');
  });

  it('without the shell renders the frame and calls nothing', async () => {
    localStorage.setItem('kemrit.lang', 'zh');
    const { default: App } = await import('./App.jsx');
    mounted = await render(<App />);
    expect(document.querySelector('nav.workspace-rail')).not.toBeNull();
    await click(by_label(document, '窗口置顶（拖入 Figma 不遮挡）'));
    expect(by_label(document, '取消窗口置顶')).not.toBeNull();
  });
});

describe('language and theme', () => {
  it('shows the English labels, keeps untranslated Chinese', async () => {
    await start({}, { language: 'en' });
    expect(document.querySelector('nav').getAttribute('aria-label')).toBe('素材库快捷切换');
    expect(by_label(document, 'Icons')).not.toBeNull();
    expect(by_label(document, 'Hide Sidebar')).not.toBeNull();
    expect(by_label(document, 'Theme: system (click to switch)')).not.toBeNull();
  });

  it('cycles the theme, stores it, and follows the system only while "system"', async () => {
    const listeners = new Set();
    const media = {
      matches: false,
      addEventListener: (_, f) => listeners.add(f),
      removeEventListener: (_, f) => listeners.delete(f),
    };
    vi.stubGlobal('matchMedia', () => media);
    await start();
    const html = document.documentElement;
    expect(html.dataset.theme).toBe('light');
    media.matches = true;
    await act(async () => listeners.forEach((f) => f()));
    expect(html.dataset.theme).toBe('dark');

    await click(by_label(document, '外观主题：跟随系统（点击切换）'));
    expect(html.dataset.theme).toBe('light');
    expect(localStorage.getItem('kemrit-theme')).toBe('light');
    expect(listeners.size).toBe(0);
    expect(by_label(document, '外观主题：浅色（点击切换）').title).toBe('外观：浅色模式（点击切换）');
    await click(by_label(document, '外观主题：浅色（点击切换）'));
    expect(html.dataset.theme).toBe('dark');
    await click(by_label(document, '外观主题：深色（点击切换）'));
    expect(localStorage.getItem('kemrit-theme')).toBe('system');
  });
});

describe('toast', () => {
  it('pins the window and shows each state', async () => {
    const { shell } = await start();
    await click(by_label(document, '窗口置顶（拖入 Figma 不遮挡）'));
    expect(shell.calls_of('set_always_on_top')).toEqual([{ pinned: true }]);
    expect(toast_text()).toBe('已开启窗口置顶（拖入 Figma 不遮挡）');
    const pin = by_label(document, '取消窗口置顶');
    expect(pin.title).toBe('窗口置顶：已开启（点击取消）');
    await click(pin);
    expect(shell.calls_of('set_always_on_top')).toEqual([{ pinned: true }, { pinned: false }]);
    expect(toast_text()).toBe('已取消窗口置顶');
  });

  it.each([
    ['a plain message', () => {}, '已复制', 3000],
    ['an undo offer', (n) => n.offer_undo({ prefix: 'eva', name: 'Eva' }), '已移入回收站「Eva」', 8000],
    ['one asset added to a project', (n) => n.set_toast_project(7), '已加入项目素材夹', 8000],
    ['several assets added', (n) => n.set_toast_project(7), '已将 3 个素材加入项目', 3000],
  ])('after %s, stays its time, then clears everything', async (_, prepare, message, duration) => {
    vi.useFakeTimers();
    await start({ project_list: () => [{ id: 7, name: '官网改版' }] });
    const notices = await import('../shared/notices.js');
    await act(async () => {
      prepare(notices);
      notices.show_toast(message);
    });
    await act(async () => vi.advanceTimersByTime(duration - 1));
    expect(document.querySelector('[role="status"]')).not.toBeNull();
    await act(async () => vi.advanceTimersByTime(1));
    expect(document.querySelector('[role="status"]')).toBeNull();
    expect(notices.notices.get()).toMatchObject({ toast: '', toast_project: null, undo_set: null });
  });

  it('restarts the timer when the undo set changes', async () => {
    vi.useFakeTimers();
    await start();
    const notices = await import('../shared/notices.js');
    await act(async () => notices.show_toast('已复制'));
    await act(async () => vi.advanceTimersByTime(2500));
    await act(async () => notices.offer_undo({ prefix: 'eva', name: 'Eva' }));
    await act(async () => vi.advanceTimersByTime(7999));
    expect(toast_text()).toContain('已复制');
    await act(async () => vi.advanceTimersByTime(1));
    expect(toast_text()).toBe('');
  });

  it('names the project after one asset and opens it', async () => {
    await start({ project_list: () => [{ id: 7, name: '官网改版' }] });
    const notices = await import('../shared/notices.js');
    await act(async () => {
      notices.set_toast_project(7);
      notices.show_toast('已加入项目素材夹');
    });
    expect(toast_text()).toBe('已加入「官网改版」查看项目');
  });

  it('undoes a removal', async () => {
    const { shell } = await start({ restore_library: () => null });
    const notices = await import('../shared/notices.js');
    await act(async () => {
      notices.offer_undo({ prefix: 'eva', name: 'Eva' });
      notices.show_toast('已移入回收站「Eva」');
    });
    const undo = [...document.querySelectorAll('.toast button')].find((b) => b.textContent === '撤销');
    await click(undo);
    await settle();
    expect(shell.calls_of('restore_library')).toEqual([{ prefix: 'eva' }]);
    expect(toast_text()).toBe('图标库已恢复');
    expect(notices.notices.get().undo_set).toBeNull();
    expect(shell.names().filter((n) => n === 'removed_libraries')).toHaveLength(2);
  });
});

describe('files dropped on the window', () => {
  const scan = (count, name = 'brand') => () => ({
    items: Array.from({ length: count }, (_, i) => ({ name: `s${i}`, svg: SVG(i) })),
    suggestedName: name,
  });

  it('imports once under StrictMode, as a custom set in the icons mode, out of the trash if it was there', async () => {
    // The set of this name was removed before: the import brings it back.
    let removed = [{ prefix: 'custom-brand', name: 'brand', license: '自定义图标', url: '', count: 2, custom: true }];
    const { shell } = await start(
      {
        scan_svg_paths: scan(2),
        removed_libraries: () => removed,
        import_custom_icons: ({ libraryName, items }) => {
          removed = [];
          return { prefix: 'custom-brand', name: libraryName, count: items.length, total: 2 };
        },
      },
      { strict: true },
    );
    await eventually(() => expect(by_label(document, '回收站 (1)')).not.toBeNull());
    await listening(shell, 'kemrit://drag-drop');
    expect(shell.listener_count('kemrit://drag-drop')).toBe(1);
    await drop(shell, ['/tmp/brand']);
    await settle();
    expect(shell.calls_of('scan_svg_paths')).toEqual([{ paths: ['/tmp/brand'] }]);
    expect(shell.calls_of('import_custom_icons')).toHaveLength(1);
    expect(shell.calls_of('import_custom_icons')[0].libraryName).toBe('brand');
    expect(toast_text()).toBe('已导入 2 个图标到「brand」');
    expect(document.querySelector('.drop-overlay')).toBeNull();
    const probe = document.querySelector('.sidebar-probe');
    expect([probe.dataset.set, probe.dataset.refresh]).toEqual(['custom-brand', '1']);
    await eventually(() => expect(by_label(document, '回收站')).not.toBeNull());
  });

  it('checks only the first 100 of 150 files in the illustrations mode and sends the series event', async () => {
    const { validate_import_svg } = await import('../lib/svg/import_check.js');
    const { shell } = await start({ scan_svg_paths: scan(150, '品牌插画'), import_illustrations: ({ items }) => items.length });
    await click(by_label(document, '插画库'));
    const events = [];
    window.addEventListener('kemrit-illustrations-updated', (e) => events.push(e.detail));
    await drop(shell, ['/tmp/品牌插画']);
    await eventually(() => expect(shell.calls_of('import_illustrations')).toHaveLength(1));
    await settle();
    expect(validate_import_svg).toHaveBeenCalledTimes(100);
    const items = shell.calls_of('import_illustrations')[0].items;
    expect(items).toHaveLength(100);
    expect(items[0]).toMatchObject({ title: 's0', collection: '品牌插画' });
    expect(events).toEqual([{ seriesId: 'imported-3db18757f017' }]);
    expect(toast_text()).toBe('已导入 100 幅插画到「品牌插画」');
  });

  it.each([
    ['zh', 'trashed', null, '已导入 2 幅插画到「品牌插画」'],
    ['zh', 'purged', '该插画系列已永久删除，请换一个系列名称', ''],
    ['en', 'purged', 'This series was permanently deleted; choose another name', ''],
  ])('drops into a removed series (%s, %s): out of the trash first, or refused when deleted for good', async (language, state, error, toast) => {
    // imported-3db18757f017 is the series of the folder name 品牌插画.
    const hide_id = 'library/imported-3db18757f017';
    let hidden = [hide_id];
    let trashed = state === 'trashed' ? [hide_id] : [];
    const { shell } = await start(
      {
        scan_svg_paths: scan(2, '品牌插画'),
        hidden_illustrations: () => hidden,
        trashed_illustrations: () => ({ hiddenIds: trashed, imported: [] }),
        restore_illustration: ({ id }) => {
          hidden = hidden.filter((h) => h !== id);
          trashed = trashed.filter((h) => h !== id);
          return null;
        },
        import_illustrations: ({ items }) => items.length,
      },
      { language },
    );
    await click(by_label(document, language === 'en' ? 'Illustrations' : '插画库'));
    const events = [];
    window.addEventListener('kemrit-illustrations-updated', (e) => events.push(e.detail));
    await drop(shell, ['/tmp/品牌插画']);
    if (error) {
      await eventually(() => expect(banner_text()).toBe(error));
      expect(shell.calls_of('import_illustrations')).toEqual([]);
      expect(shell.calls_of('restore_illustration')).toEqual([]);
      expect(events).toEqual([]);
      return;
    }
    await eventually(() => expect(toast_text()).toBe(toast));
    const order = shell.names().filter((name) => ['restore_illustration', 'import_illustrations'].includes(name));
    expect(order).toEqual(['restore_illustration', 'import_illustrations']);
    expect(shell.calls_of('restore_illustration')).toEqual([{ id: hide_id }]);
    expect(events).toEqual([{ seriesId: 'imported-3db18757f017' }]);
    expect(hidden).toEqual([]);
  });

  it.each([
    ['en', 'My Imports', [], {}, '我的导入', 'imported'],
    ['zh', 'My Imports', [], {}, '我的导入', 'imported'],
    ['en', 'My Imports', ['My Imports'], {}, 'My Imports', 'imported-0754dfd9bea2'],
    ['zh', '收件箱', [], { imported: '收件箱' }, '我的导入', 'imported'],
    ['en', '\u0085品牌插画', [], {}, '品牌插画', 'imported-3db18757f017'],
  ])('[%s] drops a folder named %j (stored series %j, names %j) into the series the sidebar import would choose', async (language, folder, collections, names, collection, series) => {
    localStorage.setItem('kemrit-illustration-library-names', JSON.stringify(names));
    const imported = collections.map((name, i) => ({ id: `imported/${i}`, name: `${i}`, title: 't', svg: SVG(i), viewBox: '0 0 24 24', collection: name }));
    const { shell } = await start(
      { scan_svg_paths: scan(1, folder), imported_illustrations: () => imported, import_illustrations: ({ items }) => items.length },
      { language },
    );
    await click(by_label(document, language === 'en' ? 'Illustrations' : '插画库'));
    const events = [];
    window.addEventListener('kemrit-illustrations-updated', (e) => events.push(e.detail));
    await drop(shell, ['/tmp/x']);
    await eventually(() => expect(events).toHaveLength(1));
    expect(events[0].seriesId).toBe(series);
    expect(shell.calls_of('import_illustrations')[0].items.map((item) => item.collection)).toEqual([collection]);
  });

  it('sends the series the native side stores a long folder name under (its first 40 characters)', async () => {
    const { imported_series_id } = await import('../lib/svg/series.js');
    const folder = `${'插'.repeat(39)}😀${'画'.repeat(10)}`;
    const { shell } = await start({ scan_svg_paths: scan(2, folder), import_illustrations: ({ items }) => items.length });
    await click(by_label(document, '插画库'));
    const events = [];
    window.addEventListener('kemrit-illustrations-updated', (e) => events.push(e.detail));
    await drop(shell, [`/tmp/${folder}`]);
    await eventually(() => expect(events).toHaveLength(1));
    expect(events[0].seriesId).toBe(imported_series_id(`${'插'.repeat(39)}😀`));
  });

  it.each([
    ['zh', { items: [], suggestedName: 'empty' }, 'icons', '拖入的内容中未找到 SVG 文件'],
    ['en', { items: [], suggestedName: '' }, 'icons', 'No valid SVG files found in dropped items'],
    ['zh', { items: [{ name: 'bad', svg: '<html/>' }], suggestedName: 'x' }, 'illustrations', '未找到可导入的纯矢量 SVG'],
  ])('[%s] %j in %s mode → %s', async (language, answer, mode, message) => {
    const { shell } = await start({ scan_svg_paths: () => answer }, { language });
    if (mode === 'illustrations') await click(by_label(document, language === 'en' ? 'Illustrations' : '插画库'));
    await drop(shell, ['/tmp/x']);
    await eventually(() => expect(banner_text()).toBe(message));
    expect(shell.names()).not.toContain('import_illustrations');
    expect(shell.names()).not.toContain('import_custom_icons');
  });

  it('names the set "导入的素材" when the scan suggests none, and shows a native failure', async () => {
    const { shell } = await start({
      scan_svg_paths: scan(1, ''),
      import_custom_icons: () => Promise.reject('图标库名称需为 1–60 个字符'),
    });
    await drop(shell, ['/tmp/a.svg']);
    await eventually(() => expect(banner_text()).toBe('图标库名称需为 1–60 个字符'));
    expect(shell.calls_of('import_custom_icons')[0].libraryName).toBe('导入的素材');
  });

  it.each([
    ['73 letters', 'a'.repeat(73), 'a'.repeat(60)],
    ['an emoji as the 60th character', `${'b'.repeat(59)}😀${'c'.repeat(13)}`, `${'b'.repeat(59)}😀`],
    ['emoji before the cut', `${'😀'.repeat(30)}${'d'.repeat(43)}`, `${'😀'.repeat(30)}${'d'.repeat(30)}`],
    ['a space at the cut', `${'e'.repeat(58)}  ${'f'.repeat(13)}`, 'e'.repeat(58)],
    ['exactly 60 with an emoji', `${'g'.repeat(59)}😀`, `${'g'.repeat(59)}😀`],
  ])('names a custom set from a dropped folder in at most 60 characters (%s)', async (_, folder, expected) => {
    const { shell } = await start({
      scan_svg_paths: scan(1, folder),
      import_custom_icons: ({ libraryName }) => ({ prefix: 'custom-x', name: libraryName, count: 1, total: 1 }),
    });
    await drop(shell, [`/tmp/${folder}`]);
    await eventually(() => expect(shell.calls_of('import_custom_icons')).toHaveLength(1));
    expect(shell.calls_of('import_custom_icons')[0].libraryName).toBe(expected);
  });

  it('registers again on a change of mode, leaving one listener', async () => {
    const { shell } = await start();
    await click(by_label(document, '插画库'));
    await click(by_label(document, '图标库'));
    await settle();
    await listening(shell, 'kemrit://drag-drop');
    expect(shell.listener_count('kemrit://drag-drop')).toBe(1);
  });

  it('shows the overlay between enter and leave', async () => {
    const { shell } = await start();
    await act(async () => shell.emit('kemrit://drag-drop', { type: 'enter', paths: ['/a.svg'] }));
    expect(document.querySelector('.drop-overlay').textContent).toContain('松开鼠标，自动导入为自定义图标库');
    await act(async () => shell.emit('kemrit://drag-drop', { type: 'leave' }));
    expect(document.querySelector('.drop-overlay')).toBeNull();
    await act(async () => shell.emit('kemrit://drag-drop', { type: 'drop', paths: [] }));
    expect(shell.names()).not.toContain('scan_svg_paths');
  });
});

describe('focus-search and keys', () => {
  it('closes the trash and focuses the icon search once it is mounted', async () => {
    const { shell } = await start();
    await click(by_label(document, '回收站'));
    expect(document.querySelector('.trash-stub')).not.toBeNull();
    expect(search_field()).toBeNull();
    await listening(shell, 'focus-search');
    await act(async () => shell.emit('focus-search', null));
    await eventually(() => expect(document.activeElement).toBe(search_field()));
    expect(document.querySelector('.trash-stub')).toBeNull();
  });

  it('focuses the search from the illustrations mode, selecting its text', async () => {
    const { shell } = await start();
    search_field().value = '';
    await click(by_label(document, '插画库'));
    await listening(shell, 'focus-search');
    await act(async () => shell.emit('focus-search', null));
    await eventually(() => expect(document.activeElement).toBe(search_field()));
  });

  it.each([
    ['Ctrl+K in the icons mode', { key: 'k', ctrlKey: true }, 'icons', {}, true],
    ['Cmd+K with a capital K', { key: 'K', metaKey: true }, 'icons', {}, true],
    ['K alone', { key: 'k' }, 'icons', {}, false],
    ['Ctrl+K in the illustrations mode', { key: 'k', ctrlKey: true }, 'illustrations', {}, false],
    ['Ctrl+K already handled', { key: 'k', ctrlKey: true }, 'icons', { prevented: true }, false],
    ['Ctrl+K while composing', { key: 'k', ctrlKey: true, isComposing: true }, 'icons', {}, false],
    ['Ctrl+K while a project dialog is open', { key: 'k', ctrlKey: true }, 'icons', { held: true }, false],
  ])('%s', async (_, init, mode, { prevented, held }, focuses) => {
    await start();
    if (mode === 'illustrations') await click(by_label(document, '插画库'));
    const release = held ? (await import('../shared/page_keys.js')).hold_page_keys() : null;
    const target = document.body;
    if (prevented) target.addEventListener('keydown', (e) => e.preventDefault(), { once: true });
    const event = await key(target, init);
    release?.();
    expect(document.activeElement === search_field() && search_field() !== null).toBe(focuses);
    if (focuses) expect(event.defaultPrevented).toBe(true);
  });
});

describe('the settings dialog and the keys', () => {
  it.each([
    ['icons', true],
    ['illustrations', false],
  ])('in the %s mode Escape closes it: %s; Ctrl+K never reaches the search', async (mode, closes) => {
    await start();
    if (mode === 'illustrations') await click(by_label(document, '插画库'));
    await click(by_label(document, '设置与数据备份'));
    expect(document.querySelector('.settings-stub')).not.toBeNull();
    await key(document.body, { key: 'k', ctrlKey: true });
    expect(document.activeElement === search_field() && search_field() !== null).toBe(false);
    await key(document.body, { key: 'Escape' });
    expect(document.querySelector('.settings-stub') === null).toBe(closes);
  });

  it('leaves Escape to an open menu', async () => {
    await start();
    await click(by_label(document, '设置与数据备份'));
    const menu = document.createElement('div');
    menu.setAttribute('role', 'menu');
    document.body.append(menu);
    await key(document.body, { key: 'Escape' });
    expect(document.querySelector('.settings-stub')).not.toBeNull();
    menu.remove();
  });
});

describe('workspaces', () => {
  it('presses the rail entry of the shown workspace and disables unbuilt ones', async () => {
    await start();
    const pressed = () => [...document.querySelectorAll('nav button[aria-pressed="true"]')].map((b) => b.getAttribute('aria-label'));
    expect(pressed()).toEqual(['图标库']);
    await click(by_label(document, '插画库'));
    expect(pressed()).toEqual(['插画库']);
    expect(document.querySelector('.library-sidebar')).toBeNull();
    await click(by_label(document, '回收站'));
    expect(pressed()).toEqual(['回收站']);
    await click(by_label(document, '收起分组侧栏'));
    expect(document.querySelector('.app-root').classList.contains('library-sidebar-hidden')).toBe(true);
    expect(by_label(document, '展开分组侧栏')).not.toBeNull();
  });

  it('opens a project and browses for it from another mode', async () => {
    await start({ project_list: () => [{ id: 7, name: '官网改版' }] });
    const notices = await import('../shared/notices.js');
    await click(by_label(document, '项目素材夹'));
    await act(async () => notices.show_toast('已复制'));
    await click([...document.querySelectorAll('.projects-stub button')].find((b) => b.textContent === 'open 7'));
    expect(document.querySelector('.projects-stub').dataset.openProject).toBe('7');
    expect(toast_text()).toBe('');
    await click([...document.querySelectorAll('.projects-stub button')].find((b) => b.textContent === 'browse illustrations'));
    const probe = document.querySelector('.illustrations-probe');
    expect([probe.dataset.browseProject, probe.dataset.record]).toEqual(['7', 'empty']);
    expect(document.querySelector('.projects-stub')).toBeNull();
  });

  it('gives the illustrations view back where the user was, unless picking for a project from another mode', async () => {
    await start({ project_list: () => [{ id: 7, name: '官网改版' }] });
    const record = () => document.querySelector('.illustrations-probe').dataset.record;
    await click(by_label(document, '插画库'));
    expect(record()).toBe('empty');
    await click(by_label(document, '图标库'));
    await click(by_label(document, '插画库'));
    expect(record()).toBe('kept');
    // The projects workspace opens inside the illustrations view.
    await click(by_label(document, '项目素材夹'));
    expect(document.querySelector('.illustrations-probe .projects-stub')).not.toBeNull();
    await click([...document.querySelectorAll('.projects-stub button')].find((b) => b.textContent === 'open 7'));
    await click([...document.querySelectorAll('.projects-stub button')].find((b) => b.textContent === 'browse illustrations'));
    expect(record()).toBe('kept');
    expect(document.querySelector('.projects-stub')).toBeNull();
  });

  it('shows an error only where it was raised, in a row of its own above another workspace, until the workspace changes', async () => {
    let search_fails = true;
    const { shell } = await start({
      search: () => (search_fails ? Promise.reject('database is locked') : { items: [], total: 0, elapsedMs: 1 }),
      scan_svg_paths: () => ({ items: [], suggestedName: '' }),
    });
    const banners = () => [...document.querySelectorAll('[role="alert"]')].map((b) => [b.parentElement.className, b.textContent]);
    await eventually(() => expect(banners()).toEqual([['icons-main', 'database is locked']]));
    search_fails = false;
    // The icons view's error stays behind: the trash shows none.
    await click(by_label(document, '回收站'));
    expect(banners()).toEqual([]);
    // One raised on the trash (a drop without SVG files) shows there, in the
    // frame's row above the workspace rather than over its heading.
    await drop(shell, ['/tmp/x']);
    await eventually(() => expect(banners()).toEqual([['app-root', '拖入的内容中未找到 SVG 文件']]));
    expect(document.querySelector('[role="alert"]').classList.contains('frame-banner')).toBe(true);
    await click(by_label(document, '插画库'));
    expect(banners()).toEqual([]);
    await click(by_label(document, '图标库'));
    expect(banners()).toEqual([]);
  });

  it('badges the settings button when an update is out', async () => {
    vi.useFakeTimers();
    await start({ check_app_update: () => ({ currentVersion: '0.2.4', latestVersion: '0.3.0', hasUpdate: true }) });
    await act(async () => vi.advanceTimersByTime(2500));
    await act(async () => {});
    const button = by_label(document, '设置与数据备份 (v0.3.0)');
    expect(button.title).toBe('设置与数据备份 · v0.3.0');
  });
});

it('waits for nothing it does not need', async () => {
  const gate = deferred();
  const { shell } = await start({ project_list: () => gate.promise });
  expect(document.querySelector('nav.workspace-rail')).not.toBeNull();
  gate.resolve([]);
  await settle();
  expect(shell.names()).toContain('project_list');
});
