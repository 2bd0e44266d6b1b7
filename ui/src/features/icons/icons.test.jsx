import { act, useLayoutEffect } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { build_icon_svg } from '../../lib/svg/icon_svg.js';
import { workspace_ready } from '../../test/app_page.jsx';
import { deferred, install_fake_shell } from '../../test/fake_shell.js';
import { make_icon, reset_page, resize_grid, search_answer, stub_layout, type_into } from '../../test/icon_fixtures.js';
import { by_label, click, key, render, settle } from '../../test/render.jsx';
import IconGrid from './IconGrid.jsx';
import { SIDEBAR_WAIT_MS } from '../../app/use_workspace_ready.js';
import { arrow_move, clamp_menu, empty_state, filter_recent, jump_target, push_history, sort_libraries } from './icons_logic.js';

const SETS = [
  { prefix: 'zz', name: 'Zeta', license: '', url: '', count: 3, lineCount: 3, fillCount: 0 },
  { prefix: 'tabler', name: 'Tabler Icons', license: 'MIT', url: '', count: 5000, lineCount: 4000, fillCount: 0 },
  { prefix: 'aa', name: 'Alpha', license: '', url: '', count: 7, lineCount: 0, fillCount: 7 },
  { prefix: 'eva', name: 'Eva Icons', license: 'MIT', url: '', count: 490, lineCount: 245, fillCount: 245 },
];
const answer = search_answer;

let mounted = null;
async function start(handlers = {}, { language = 'zh', ready = true } = {}) {
  // The page decides once, as it loads, whether the shell is there.
  vi.resetModules();
  localStorage.setItem('kemrit.lang', language);
  const shell = install_fake_shell({ libraries: () => SETS, search: () => answer([1, 2, 3].map((i) => make_icon(i))), ...handlers });
  const { default: App } = await import('../../app/App.jsx');
  mounted = await render(<App />);
  await settle();
  if (ready) await workspace_ready();
  return shell;
}

const search_field = () => by_label(document, '搜索图标');
const cards = () => [...document.querySelectorAll('.icon-card')];
const card = (id) => document.querySelector(`.icon-card[data-icon-id="${id}"]`);
const toast_text = () => document.querySelector('[role="status"]')?.textContent ?? '';
const banner_text = () => document.querySelector('[role="alert"] .error-text')?.textContent ?? '';
const footer = () => document.querySelector('.icons-footer .icons-total').textContent;
const eventually = (check) => vi.waitFor(check, { timeout: 15000, interval: 10 });

const type = type_into;
async function mouse(element, type_name, init = {}) {
  await act(async () => element.dispatchEvent(new MouseEvent(type_name, { bubbles: true, cancelable: true, button: 0, ...init })));
}
const sidebar_entry = (text) => [...document.querySelectorAll('.sidebar-entry')].find((e) => e.textContent.includes(text));

beforeEach(stub_layout);

afterEach(async () => {
  await reset_page(mounted);
  mounted = null;
});

describe('rules of the view', () => {
  it('sorts the built-in sets first, then by name', () => {
    expect(sort_libraries(SETS).map((s) => s.prefix)).toEqual(['eva', 'tabler', 'aa', 'zz']);
  });

  it('keeps six searches with results, newest first, without repeats', () => {
    let history = [];
    for (const q of ['a', 'b', ' a ', 'c', 'd', 'e', 'f', 'g', '  ']) history = push_history(history, q);
    expect(history).toEqual(['g', 'f', 'e', 'd', 'c', 'a']);
  });

  it('filters recent icons by name or set name, in lower case', () => {
    const items = [make_icon(1, 'tabler', 'Arrow-Left'), make_icon(2, 'lucide', 'home'), make_icon(3, 'lucide', 'user')];
    expect(filter_recent(items, ' ARROW ').map((i) => i.id)).toEqual([1]);
    expect(filter_recent(items, 'luc').map((i) => i.id)).toEqual([2, 3]);
    expect(filter_recent(items, '  ')).toBe(items);
  });

  it.each([
    [10, 10, 1280, 820, 52, { x: 10, y: 10 }],
    [1270, 810, 1280, 820, 52, { x: 1110, y: 768 }],
    [1270, 810, 1280, 820, 160, { x: 1110, y: 660 }],
  ])('a menu at (%i, %i) in %i×%i (height %i) opens at %j', (x, y, w, h, menu_height, expected) =>
    expect(clamp_menu(x, y, w, h, menu_height)).toEqual(expected),
  );

  const base = { committed_query: '', recent_mode: false, favorites_only: false, sets_count: 4, style_filter: 'all', current_set: null };
  it.each([
    [{ committed_query: 'x' }, '没有找到匹配图标', 'query', false, false],
    [{ committed_query: 'x', current_set: 'eva' }, '没有找到匹配图标', 'query', true, false],
    [{ committed_query: 'x', favorites_only: true }, '没有找到匹配图标', 'query', true, false],
    [{ committed_query: 'x', style_filter: 'fill' }, '没有找到匹配图标', 'query', true, false],
    [{ committed_query: '  ', recent_mode: true }, '还没有最近使用记录', 'recent', false, false],
    [{ favorites_only: true }, '还没有收藏', 'favorites', false, false],
    [{ style_filter: 'line', current_set: 'aa' }, '没有当前样式的图标', 'style', false, false],
    [{ current_set: 'aa' }, '这个图标库暂无图标', 'other', false, false],
    [{ sets_count: 0 }, '从你的第一个图标库开始', 'other', false, true],
    [{ sets_count: 0, style_filter: 'line' }, '从你的第一个图标库开始', 'other', false, true],
    [{ sets_count: 0, favorites_only: true }, '还没有收藏', 'favorites', false, false],
  ])('empty grid for %j: %s', (state, heading, hint_kind, search_all, first_set) => {
    const hints = {
      query: '试试更短的英文名称，或“用户”“箭头”等常用中文词。',
      recent: '复制或导出过的图标会自动记录在这里，方便随时复用。',
      favorites: '选择图标后，点击星标即可收藏。',
      style: '试试切换到“全部”，查看其他样式。',
      other: '连接开源图标库，安装后无需联网即可搜索和导出。',
    };
    const result = empty_state({ ...base, ...state });
    expect(result).toMatchObject({ heading, search_all, first_set });
    expect(result.hint[0]).toBe(hints[hint_kind]);
  });

  it.each([
    ['ArrowRight', 0, 10, 4, 0, 3, { index: 1 }],
    ['ArrowDown', 1, 10, 4, 0, 3, { index: 5 }],
    ['ArrowUp', 5, 10, 4, 0, 3, { index: 1 }],
    ['ArrowRight', 9, 10, 4, 0, 3, { page: 1 }],
    ['ArrowRight', 9, 10, 4, 2, 3, null],
    ['ArrowLeft', 0, 10, 4, 1, 3, { page: 0 }],
    ['ArrowLeft', 0, 10, 4, 0, 3, null],
    ['ArrowDown', 8, 10, 4, 0, 3, null],
    ['ArrowUp', 2, 10, 4, 1, 3, null],
    ['ArrowRight', -1, 10, 4, 0, 3, { page: 1 }],
    ['ArrowDown', -1, 10, 4, 0, 3, null],
    ['Enter', 0, 10, 4, 0, 3, null],
  ])('%s from %i of %i (%i columns, page %i of %i) → %j', (k, index, count, columns, page, pages, expected) =>
    expect(arrow_move(k, index, count, columns, page, pages)).toEqual(expected),
  );

  it.each([
    ['3', 5, 3],
    [' 5 ', 5, 5],
    ['6', 5, null],
    ['0', 5, null],
    ['2.5', 5, null],
    ['', 5, null],
    ['1e1', 20, null],
  ])('jump %j of %i pages → %j', (text, pages, expected) => expect(jump_target(text, pages)).toBe(expected));
});

describe('start order', () => {
  const workspace = () => document.querySelector('.app-root').dataset.workspace;
  const sidebar_filled = () => document.querySelector('.library-sidebar').childElementCount > 0;

  it('shows the frame and the icons view first, then the rows of the grid, and the set sidebar once they are painted', async () => {
    const pending = deferred();
    await start({ search: () => pending.promise }, { ready: false });
    expect(document.querySelector('nav.workspace-rail')).not.toBeNull();
    expect(by_label(document, '搜索图标')).not.toBeNull();
    expect(workspace()).toBe('pending');
    expect(sidebar_filled()).toBe(false);
    await act(async () => pending.resolve(answer([1, 2, 3].map((i) => make_icon(i)))));
    await eventually(() => expect(cards()).toHaveLength(3));
    await eventually(() => expect(workspace()).toBe('ready'));
    expect(sidebar_entry('全部图标')).toBeDefined();
    // The quick-copy buttons came with the sidebar, after the first paint.
    expect(document.querySelectorAll('.quick-copy')).toHaveLength(3);
  });

  it('shows an answer of the start-up search that came before the mount in the first commit, and asks no more', async () => {
    vi.resetModules();
    localStorage.setItem('kemrit.lang', 'zh');
    const shell = install_fake_shell({ libraries: () => SETS, search: () => answer([1, 2, 3].map((i) => make_icon(i))) });
    const startup = await import('./startup_search.js');
    startup.send_startup_search();
    await startup.startup_search_settled(60000);
    const { default: App } = await import('../../app/App.jsx');
    const first_commit = [];
    function FirstCommit() {
      useLayoutEffect(() => {
        first_commit.push(cards().length);
      }, []);
      return null;
    }
    mounted = await render(
      <>
        <App />
        <FirstCommit />
      </>,
    );
    await settle();
    await workspace_ready();
    expect(first_commit).toEqual([3]);
    expect(cards()).toHaveLength(3);
    expect(shell.calls_of('search')).toEqual([startup.STARTUP_SEARCH]);
  });

  it('does not hold the sidebar back for an answer without icons, nor for one that never comes', async () => {
    await start({ search: () => answer([]) }, { ready: false });
    await eventually(() => expect(sidebar_filled()).toBe(true));
    await reset_page(mounted);

    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await start({ search: () => new Promise(() => {}) }, { ready: false });
    expect(sidebar_filled()).toBe(false);
    await act(async () => vi.advanceTimersByTimeAsync(SIDEBAR_WAIT_MS));
    expect(sidebar_filled()).toBe(true);
  });
});

describe('search requests', () => {
  it('waits 120 ms after the last keystroke and sends the query untrimmed on page 0', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const shell = await start();
    await act(async () => vi.advanceTimersByTime(200));
    const before = shell.calls_of('search').length;
    await type(search_field(), 'ar');
    await act(async () => vi.advanceTimersByTime(60));
    await type(search_field(), ' arrow ');
    await act(async () => vi.advanceTimersByTime(119));
    expect(shell.calls_of('search').length).toBe(before);
    await act(async () => vi.advanceTimersByTime(1));
    await settle();
    expect(shell.calls_of('search').slice(before)).toEqual([
      { query: ' arrow ', library: null, favorites: false, page: 0, style: 'all', pageSize: 480 },
    ]);
  });

  it('drops a stale answer, its error and its end; loading belongs to the newest request', async () => {
    const pending = [];
    const shell = await start({
      search: () => {
        const d = deferred();
        pending.push(d);
        return d.promise;
      },
    });
    await act(async () => pending.shift().resolve(answer([make_icon(1)])));
    await eventually(() => expect(cards()).toHaveLength(1));

    await click(document.querySelectorAll('.style-button')[1]);
    await click(document.querySelectorAll('.style-button')[2]);
    await eventually(() => expect(shell.calls_of('search').at(-1).style).toBe('fill'));
    const [older, newer] = pending.splice(0);
    expect(footer()).toContain('搜索中');
    await act(async () => older.reject('database is locked'));
    await settle();
    expect(banner_text()).toBe('');
    expect(footer()).toContain('搜索中');
    await act(async () => newer.resolve(answer([make_icon(7), make_icon(8)], 2)));
    await eventually(() => expect(cards().map((c) => c.dataset.iconId)).toEqual(['7', '8']));
    expect(footer()).toBe('2 个图标');
  });

  it('shows a failure of the newest request in the banner', async () => {
    await start({ search: () => Promise.reject('Invalid page size') });
    await eventually(() => expect(banner_text()).toBe('Invalid page size'));
  });

  it('keeps queries with results in the history, newest first, and clears it', async () => {
    const totals = { arrow: 3, zzz: 0 };
    await start({ search: ({ query }) => answer(totals[query] ? [make_icon(1)] : [], totals[query] ?? 3) });
    for (const q of ['arrow', 'zzz']) {
      await type(search_field(), q);
      await eventually(() => expect(document.querySelector('.icons-heading')).not.toBeNull());
      await act(() => new Promise((done) => setTimeout(done, 200)));
      await settle();
    }
    expect(JSON.parse(localStorage.getItem('kemrit-search-history'))).toEqual(['arrow']);
    await type(search_field(), '');
    await act(async () => search_field().focus());
    const popover = document.querySelector('[aria-label="快捷搜索"]');
    expect(popover.textContent).toContain('最近搜索');
    expect(popover.textContent).toContain('常用中文词');
    await click([...popover.querySelectorAll('button')].find((b) => b.textContent === '清空'));
    expect(localStorage.getItem('kemrit-search-history')).toBeNull();
  });

  it('notes related results when the answer matched a shorter term', async () => {
    await start({ search: ({ query }) => answer([make_icon(1)], 1, { matchedQuery: query === '我的首页' ? '首页' : query }) });
    await type(search_field(), '我的首页');
    await eventually(() => expect(document.querySelector('.related-note')?.textContent).toBe('按「首页」显示相关结果'));
  });

  it('loads a new query from its first render, so the note of the previous answer is never rendered for it', async () => {
    const later = deferred();
    await start({ search: ({ query }) => (query === '用户' ? later.promise : answer([make_icon(1)], 1, { matchedQuery: query })) });
    await type(search_field(), '首页');
    await eventually(() => expect(footer()).toBe('1 个图标'));
    const added = [];
    const watch = new MutationObserver((records) => records.forEach((r) => added.push(...r.addedNodes)));
    watch.observe(document.querySelector('.icons-main'), { childList: true, subtree: true });
    await type(search_field(), '用户');
    await eventually(() => expect(footer()).toBe('1 个图标 · 搜索中'));
    await settle();
    watch.disconnect();
    expect(added.filter((node) => node.classList?.contains('related-note'))).toEqual([]);
    await act(async () => later.resolve(answer([make_icon(2)], 1, { matchedQuery: '用户' })));
    await eventually(() => expect(footer()).toBe('1 个图标'));
    expect(document.querySelector('.related-note')).toBeNull();
  });

  it('in recent mode filters up to 60 recent icons and ignores set, style and page', async () => {
    const recent = [make_icon(1, 'tabler', 'arrow-left'), make_icon(2, 'lucide', 'home'), make_icon(3, 'lucide', 'house')];
    const shell = await start({ recent_icons: () => recent });
    await click(sidebar_entry('最近使用'));
    await eventually(() => expect(cards()).toHaveLength(3));
    expect(shell.calls_of('recent_icons')).toEqual([{ limit: 60 }]);
    expect(document.querySelector('.workspace-heading').textContent).toBe('最近使用');
    await type(search_field(), 'ho');
    await eventually(() => expect(cards().map((c) => c.dataset.iconId)).toEqual(['2', '3']));
    expect(footer()).toBe('2 个图标');
  });

  it('keeps the first icon of the page shown when the columns change the page size', async () => {
    const shell = await start({ search: ({ page }) => answer([make_icon(page * 10 + 1)], 20000) });
    await resize_grid(96 * 8);
    await type(document.querySelector('.pager-jump input'), '4');
    await click(document.querySelector('.pager-jump button'));
    await eventually(() => expect(shell.calls_of('search').at(-1)).toMatchObject({ page: 3, pageSize: 480 }));
    const calls = shell.calls_of('search').length;
    await resize_grid(96 * 7);
    await eventually(() => expect(shell.calls_of('search').at(-1)).toMatchObject({ page: 2, pageSize: 483 }));
    // one request for the new size and page together
    expect(shell.calls_of('search').length).toBe(calls + 1);
    await resize_grid(119);
    await settle();
    expect(shell.calls_of('search').length).toBe(calls + 1);
  });
});

describe('cards, keys and copies', () => {
  const clipboard_texts = (shell) => shell.calls_of('plugin:clipboard-manager|write_text').map((a) => a.text);
  const handlers = () => ({
    'plugin:clipboard-manager|write_text': () => null,
    record_library_use: () => null,
    record_recent_icon: () => null,
    search: ({ page }) => answer([1, 2, 3, 4, 5].map((i) => make_icon(page * 5 + i)), 5000),
  });

  // The view with searches answered when the test says so, and frames run
  // only when it says so.
  async function start_with_held_answers() {
    const pending = [];
    await start({
      search: () => {
        const d = deferred();
        pending.push(d);
        return d.promise;
      },
    });
    const frames = [];
    vi.stubGlobal('requestAnimationFrame', (callback) => frames.push(callback));
    return {
      pending,
      run_frames: () => act(async () => frames.splice(0).forEach((callback) => callback(performance.now()))),
    };
  }
  const rows = () => [...document.querySelectorAll('.icon-grid .icon-row')];
  const imaged = (row) => [...row.querySelectorAll('.icon-card-image')].map((image) => image.hasAttribute('src'));
  const icons_from = (first) => answer(Array.from({ length: 200 }, (_, i) => make_icon(first + i)), 200);

  it('a new answer commits the rows in view alone, with their images, and the overscan rows a frame later; rows stay while a card has the focus', async () => {
    const { pending, run_frames } = await start_with_held_answers();
    await act(async () => pending.shift().resolve(icons_from(1)));
    // 600 px of grid: rows 0 to 5 in view (116 px each), 3 rows of overscan.
    expect(rows()).toHaveLength(6);
    expect(rows().flatMap(imaged).every(Boolean)).toBe(true);
    await run_frames();
    expect(rows()).toHaveLength(9);
    expect(rows().flatMap(imaged).every(Boolean)).toBe(true);

    // The next answer starts over; the rows in view keep their elements.
    const in_view = rows().slice(0, 6);
    await click(document.querySelectorAll('.style-button')[2]);
    await act(async () => pending.shift().resolve(icons_from(501)));
    expect(rows()).toEqual(in_view);
    expect(card(501).querySelector('.icon-card-image').hasAttribute('src')).toBe(true);
    await run_frames();
    expect(rows()).toHaveLength(9);
    expect(rows().flatMap(imaged).every(Boolean)).toBe(true);

    // A card of an overscan row (row 6 of 8 columns) has the focus: its row
    // stays through the next answer, and gets its images a frame later.
    await click(document.querySelectorAll('.style-button')[1]);
    await act(async () => card(549).focus());
    await act(async () => pending.shift().resolve(icons_from(501)));
    expect(rows()).toHaveLength(9);
    expect(document.activeElement).toBe(card(549));
    expect(rows().map((row) => imaged(row).every(Boolean))).toEqual([true, true, true, true, true, true, false, false, false]);
    await run_frames();
    expect(rows().flatMap(imaged).every(Boolean)).toBe(true);
    expect(document.activeElement).toBe(card(549));
  });

  it('the overscan rows of a new answer wait until the image of its first row is ready', async () => {
    const { pending, run_frames } = await start_with_held_answers();
    const decoding = [];
    vi.spyOn(HTMLImageElement.prototype, 'complete', 'get').mockReturnValue(false);
    HTMLImageElement.prototype.decode = () => new Promise((resolve) => decoding.push(resolve));
    try {
      await act(async () => pending.shift().resolve(icons_from(1)));
      expect(rows()).toHaveLength(6);
      await run_frames();
      expect(rows()).toHaveLength(6);
      await act(async () => decoding.splice(0).forEach((resolve) => resolve()));
      await run_frames();
      expect(rows()).toHaveLength(9);
      expect(rows().flatMap(imaged).every(Boolean)).toBe(true);
    } finally {
      delete HTMLImageElement.prototype.decode;
    }
  });

  it('a grid mounted with its icons holds the rows in view, with their images, in its first commit', async () => {
    // The parent's layout effect runs in the grid's first commit, after the grid's own.
    let first_commit = null;
    function Probe() {
      useLayoutEffect(() => {
        first_commit = [...document.querySelectorAll('.icon-row')].map((row) =>
          [...row.querySelectorAll('.icon-card-image')].every((image) => image.hasAttribute('src')),
        );
      }, []);
      const items = Array.from({ length: 200 }, (_, i) => make_icon(i + 1));
      const actions = { current: {} };
      return (
        <IconGrid items={items} columns={8} single={false} colour="#000" selected_id={null} batch={new Set()} copied_id={null}
          actions={actions} observe_width={() => {}} result_version={1} />
      );
    }
    mounted = await render(<Probe />);
    // Until the grid is measured the window's height (768 px in jsdom) less
    // the frame around the grid stands for its own: the 6 rows in view, with
    // their images, and no overscan rows yet; they come a frame later.
    expect(first_commit).toEqual([true, true, true, true, true, true]);
    await act(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    expect(document.querySelectorAll('.icon-row')).toHaveLength(9);
  });

  it('Ctrl+C copies the selected icon with the chosen colour, but not from a field or with text selected', async () => {
    localStorage.setItem('kemrit-pref-color', '#DC2626');
    const shell = await start(handlers());
    await eventually(() => expect(cards()).toHaveLength(5));
    await click(card(2));
    await key(card(2), { key: 'c', ctrlKey: true });
    await eventually(() => expect(clipboard_texts(shell)).toHaveLength(1));
    expect(clipboard_texts(shell)[0]).toBe(build_icon_svg(make_icon(2), '#DC2626', 48));
    expect(toast_text()).toBe('已复制 icon-2 SVG');
    expect(shell.calls_of('record_library_use')).toEqual([{ prefix: 'tabler', action: 'copy' }]);
    expect(shell.calls_of('record_recent_icon')).toEqual([{ iconId: 2 }]);
    await eventually(() => expect(document.querySelectorAll('.quick-copy.copied')).toHaveLength(1));

    await key(search_field(), { key: 'c', ctrlKey: true });
    await key(card(2), { key: 'c', ctrlKey: true, shiftKey: true });

    const range = document.createRange();
    range.selectNodeContents(document.querySelector('.workspace-heading'));
    window.getSelection().removeAllRanges();
    window.getSelection().addRange(range);
    await key(card(2), { key: 'c', metaKey: true });
    await settle();
    expect(clipboard_texts(shell)).toHaveLength(1);
  });

  it('a double click copies with the chosen colour; the quick copy of another icon with currentColor', async () => {
    const shell = await start(handlers());
    await eventually(() => expect(cards()).toHaveLength(5));
    await mouse(card(3), 'click', { detail: 1 });
    await mouse(card(3), 'dblclick', { detail: 2 });
    await click(by_label(document, '复制 icon-4 SVG'));
    await eventually(() => expect(clipboard_texts(shell)).toHaveLength(2));
    expect(clipboard_texts(shell)).toEqual([build_icon_svg(make_icon(3), '#242725', 48), build_icon_svg(make_icon(4), 'currentColor', 48)]);
  });

  it('arrows move the selection and turn pages; Escape closes the panel and returns to the card', async () => {
    const shell = await start(handlers());
    await eventually(() => expect(cards()).toHaveLength(5));
    await key(document.body, { key: 'ArrowRight' });
    await eventually(() => expect(shell.calls_of('search').at(-1).page).toBe(1));
    await eventually(() => expect(card(6)).not.toBeNull());
    await click(card(6));
    expect(document.querySelector('.detail-panel')).not.toBeNull();
    await key(document.body, { key: 'ArrowRight' });
    expect(card(7).classList.contains('selected')).toBe(true);
    await key(document.body, { key: 'ArrowLeft', shiftKey: true });
    expect(card(7).classList.contains('selected')).toBe(true);
    await key(document.body, { key: 'ArrowLeft' });
    await key(document.body, { key: 'ArrowLeft' });
    await eventually(() => expect(shell.calls_of('search').at(-1).page).toBe(0));
    await eventually(() => expect(card(1)).not.toBeNull());
    await key(document.body, { key: 'Escape' });
    expect(document.querySelector('.detail-panel')).toBeNull();
  });

  it.each([
    ['the card, still on the page the wider grid shows', false, () => card(495)],
    ['the search field, the card having left that page', true, () => search_field()],
  ])('Escape after the panel moved the page gives the focus to %s', async (_, leaves, focused) => {
    // Page 2 of 480 icons; the panel narrows the grid to 7 columns (page 2 of
    // 483: icons 484 to 966), and closing it widens the grid back to 480
    // icons a page, the chosen one among them or not.
    const shell = await start({
      search: ({ page, pageSize }) => {
        const ids = Array.from({ length: pageSize }, (_, i) => page * pageSize + i + 1);
        return answer(ids.filter((id) => !(leaves && pageSize === 480 && id === 495)).map((id) => make_icon(id)), 3000);
      },
    });
    await resize_grid(96 * 10);
    await click(by_label(document, '第 2 页'));
    await eventually(() => expect(card(490)).not.toBeNull());
    await click(card(490));
    await resize_grid(96 * 7);
    await eventually(() => expect(shell.calls_of('search').at(-1)).toMatchObject({ page: 1, pageSize: 483 }));
    await eventually(() => expect(card(484)).not.toBeNull());
    // A keyboard click: the focus goes to the panel.
    await act(async () => card(495).click());
    await eventually(() => expect(document.activeElement.matches('[data-detail-collapse]')).toBe(true));
    await key(document.activeElement, { key: 'Escape' });
    expect(document.querySelector('.detail-panel')).toBeNull();
    expect(document.activeElement).toBe(card(495));
    await resize_grid(96 * 10);
    await eventually(() => expect(shell.calls_of('search').at(-1)).toMatchObject({ page: 1, pageSize: 480 }));
    await eventually(() => expect(card(481)).not.toBeNull());
    await settle();
    expect(document.activeElement).toBe(focused());
  });

  it('a card keeps the keyboard focus when a new column count moves it to another row', async () => {
    await start({ search: () => answer(Array.from({ length: 12 }, (_, i) => make_icon(i + 1))) });
    await eventually(() => expect(cards()).toHaveLength(12));
    await resize_grid(96 * 10);
    await act(async () => card(9).focus());
    const before = card(9);
    await resize_grid(96 * 7);
    await eventually(() => expect(document.querySelector('.icon-grid-scroll').dataset.columns).toBe('7'));
    expect(card(9)).not.toBe(before);
    expect(document.activeElement).toBe(card(9));
  });

  it('the keyboard focus follows its icon into a new answer, and leaves the grid with it', async () => {
    // Cards are reused by place: the focused element must not stay on another icon.
    let ids = [1, 2, 3, 4, 5];
    await start({ search: () => answer(ids.map((i) => make_icon(i))) });
    await eventually(() => expect(cards()).toHaveLength(5));
    await act(async () => card(4).focus());
    ids = [9, 4, 8];
    await click(document.querySelectorAll('.style-button')[2]);
    await eventually(() => expect(cards().map((c) => c.dataset.iconId)).toEqual(['9', '4', '8']));
    expect(document.activeElement).toBe(card(4));
    await act(async () => card(8).parentElement.querySelector('.quick-copy').focus());
    ids = [8, 6];
    await click(document.querySelectorAll('.style-button')[1]);
    await eventually(() => expect(cards().map((c) => c.dataset.iconId)).toEqual(['8', '6']));
    expect(document.activeElement).toBe(card(8).parentElement.querySelector('.quick-copy'));
    ids = [7];
    await click(document.querySelectorAll('.style-button')[0]);
    await eventually(() => expect(cards().map((c) => c.dataset.iconId)).toEqual(['7']));
    expect(document.querySelector('.icon-grid-scroll').contains(document.activeElement)).toBe(false);
  });

  it('Cmd/Ctrl-click builds the batch; the batch exports into the picked folder', async () => {
    const written = [];
    const shell = await start({
      ...handlers(),
      'plugin:dialog|open': () => '/tmp/out/',
      'plugin:fs|write_text_file': ({ path, data }) => {
        written.push([path, data]);
        return null;
      },
      search: () => answer([make_icon(2, 'x', 'a/b'), make_icon(1, 'x', 'a-b'), make_icon(3, 'x', 'c')]),
    });
    await eventually(() => expect(cards()).toHaveLength(3));
    for (const id of [2, 1, 3]) await mouse(card(id), 'click', { ctrlKey: true, detail: 1 });
    await mouse(card(3), 'click', { metaKey: true, detail: 1 });
    expect(document.querySelectorAll('.icon-card.multi-selected')).toHaveLength(2);
    expect(document.querySelector('.detail-panel')).toBeNull();
    const bar = by_label(document, '批量操作');
    expect(bar.querySelector('.batch-count').textContent).toBe('已选 2 个图标');
    await click([...bar.querySelectorAll('button')].find((b) => b.textContent === '批量导出 SVG'));
    await eventually(() => expect(toast_text()).toBe('已导出 2 个 SVG 图标'));
    expect(shell.calls_of('plugin:dialog|open')).toEqual([{ options: { directory: true, multiple: false, title: '批量导出 2 个图标' } }]);
    // in ascending id order; the second "x-a-b" is numbered
    expect(written).toEqual([
      ['/tmp/out/x-a-b.svg', build_icon_svg(make_icon(1, 'x', 'a-b'), '#242725', 48)],
      ['/tmp/out/x-a-b-2.svg', build_icon_svg(make_icon(2, 'x', 'a/b'), '#242725', 48)],
    ]);
    expect(shell.calls_of('record_library_use')).toEqual([
      { prefix: 'x', action: 'export' },
      { prefix: 'x', action: 'export' },
    ]);
    expect(by_label(document, '批量操作')).toBeNull();
  });

  it('a cancelled folder dialog writes nothing; a failed write stops and keeps the batch', async () => {
    let folder = null;
    const shell = await start({
      ...handlers(),
      'plugin:dialog|open': () => folder,
      'plugin:fs|write_text_file': ({ path }) => {
        if (path.endsWith('icon-2.svg')) throw 'forbidden path: /out/tabler-icon-2.svg (not picked in a dialog)';
        return null;
      },
    });
    await eventually(() => expect(cards()).toHaveLength(5));
    for (const id of [1, 2, 3]) await mouse(card(id), 'click', { ctrlKey: true, detail: 1 });
    const export_svg = () => click([...by_label(document, '批量操作').querySelectorAll('button')].find((b) => b.textContent === '批量导出 SVG'));
    await export_svg();
    await settle();
    expect(shell.calls_of('plugin:fs|write_text_file')).toEqual([]);
    expect(toast_text()).toBe('');
    folder = '/out';
    await export_svg();
    await eventually(() => expect(banner_text()).toBe('批量导出失败：forbidden path: /out/tabler-icon-2.svg (not picked in a dialog)'));
    expect(shell.calls_of('plugin:fs|write_text_file').map((a) => a.path)).toEqual(['/out/tabler-icon-1.svg', '/out/tabler-icon-2.svg']);
    expect(by_label(document, '批量操作').querySelector('.batch-count').textContent).toBe('已选 3 个图标');
  });
});

describe('sidebar and sets', () => {
  it('lists the sets with labels and counts, and disables styles a set lacks', async () => {
    const shell = await start();
    await eventually(() => expect(document.querySelectorAll('.sidebar-set')).toHaveLength(4));
    expect([...document.querySelectorAll('.sidebar-set .sidebar-entry-name')].map((e) => e.textContent)).toEqual([
      'Eva icon',
      'Tabler icon',
      'Alpha',
      'Zeta',
    ]);
    expect(sidebar_entry('全部图标').textContent).toContain('5,500');
    expect(document.querySelector('[data-prefix="tabler"]').title).toBe('Tabler icon · 5,000 个图标');
    await click(document.querySelector('[data-prefix="aa"]'));
    await eventually(() => expect(shell.calls_of('search').at(-1)).toMatchObject({ library: 'aa', page: 0, style: 'all' }));
    expect(document.querySelector('.workspace-heading').textContent).toBe('Alpha');
    expect(by_label(document, '全部样式').disabled).toBe(false);
    expect([...document.querySelectorAll('.style-button')].map((b) => b.disabled)).toEqual([false, true, false]);
    await click(document.querySelectorAll('.style-button')[2]);
    await eventually(() => expect(shell.calls_of('search').at(-1)).toMatchObject({ library: 'aa', style: 'fill' }));
    // another set starts in all styles
    await click(document.querySelector('[data-prefix="eva"]'));
    await eventually(() => expect(shell.calls_of('search').at(-1)).toMatchObject({ library: 'eva', style: 'all' }));
    await click(sidebar_entry('全部图标'));
    expect([...document.querySelectorAll('.style-button')].map((b) => b.disabled)).toEqual([false, false, false]);
  });

  it('moves the current set to the trash with its menu and undoes it from the toast', async () => {
    const shell = await start({ remove_library: () => null, restore_library: () => null });
    await eventually(() => expect(document.querySelector('[data-prefix="eva"]')).not.toBeNull());
    await click(document.querySelector('[data-prefix="eva"]'));
    await mouse(document.querySelector('[data-prefix="eva"]'), 'contextmenu', { clientX: 5000, clientY: 5000 });
    const menu = document.querySelector('[role="menu"]');
    expect(menu.style.left).toBe(`${window.innerWidth - 170}px`);
    expect(menu.style.top).toBe(`${window.innerHeight - 52}px`);
    // the first item has the focus
    expect([...menu.querySelectorAll('[role="menuitem"]')].map((b) => [b.textContent, b.disabled])).toEqual([
      ['重命名', false],
      ['删除图标库', false],
    ]);
    expect(document.activeElement.textContent).toBe('重命名');
    // Escape closes the menu and gives the focus back to the entry
    await key(document.activeElement, { key: 'Escape' });
    expect(document.querySelector('[role="menu"]')).toBeNull();
    expect(document.activeElement).toBe(document.querySelector('[data-prefix="eva"]'));
    // the keyboard's menu key opens it at the entry's right edge (960) and middle (300), kept inside the window
    await mouse(document.querySelector('[data-prefix="eva"]'), 'contextmenu', { clientX: 0, clientY: 0 });
    expect(document.querySelector('[role="menu"]').style.left).toBe(`${Math.min(960, window.innerWidth - 170)}px`);
    expect(document.querySelector('[role="menu"]').style.top).toBe(`${Math.min(300, window.innerHeight - 52)}px`);
    const again = document.querySelector('[role="menu"]');
    await click([...again.querySelectorAll('[role="menuitem"]')].find((b) => b.textContent === '删除图标库'));
    await eventually(() => expect(toast_text()).toContain('已移入回收站「Eva Icons」'));
    expect(shell.calls_of('remove_library')).toEqual([{ prefix: 'eva' }]);
    expect(document.querySelector('.workspace-heading').textContent).toBe('全部图标');
    expect(shell.calls_of('search').at(-1)).toMatchObject({ library: null, page: 0 });
    await click([...document.querySelectorAll('.toast-action')].find((b) => b.textContent === '撤销'));
    await eventually(() => expect(toast_text()).toBe('图标库已恢复'));
    expect(shell.calls_of('restore_library')).toEqual([{ prefix: 'eva' }]);
  });

  it('opens the set menu from the context-menu key, Shift+F10 or the key\'s contextmenu event on the list', async () => {
    await start();
    await eventually(() => expect(document.querySelector('[data-prefix="eva"]')).not.toBeNull());
    const entry = () => document.querySelector('[data-prefix="eva"]');
    const list = document.querySelector('.sidebar-sets');
    const menu = () => document.querySelector('[role="menu"]');
    // Every box is 0..960 × 0..600: the entry's right edge and middle, kept inside the window.
    const beside = [`${Math.min(960, window.innerWidth - 170)}px`, `${Math.min(300, window.innerHeight - 52)}px`];
    const close = async () => {
      await key(document.activeElement, { key: 'Escape' });
      expect(menu()).toBeNull();
      expect(document.activeElement).toBe(entry());
    };
    await act(async () => entry().focus());
    for (const init of [{ key: 'ContextMenu' }, { key: 'F10', shiftKey: true }]) {
      const event = await key(entry(), init);
      expect(event.defaultPrevented).toBe(true);
      expect([menu().getAttribute('aria-label'), menu().style.left, menu().style.top]).toEqual(['Eva icon', ...beside]);
      expect(document.activeElement.textContent).toBe('重命名');
      await close();
    }
    expect((await key(entry(), { key: 'F10' })).defaultPrevented).toBe(false);
    expect(menu()).toBeNull();
    // WebKitGTK aims the key's own event at the entry's bottom-left corner, on the list.
    await mouse(list, 'contextmenu', { clientX: 0, clientY: 599 });
    expect([menu().getAttribute('aria-label'), menu().style.left, menu().style.top]).toEqual(['Eva icon', ...beside]);
    await close();
    // A point off the focused entry, or no entry focused: no menu.
    await mouse(list, 'contextmenu', { clientX: 970, clientY: 10 });
    expect(menu()).toBeNull();
    await act(async () => entry().blur());
    await mouse(list, 'contextmenu', { clientX: 0, clientY: 599 });
    expect(menu()).toBeNull();
  });

  it('reorders the sets by dragging and keeps the order', async () => {
    await start();
    await eventually(() => expect(document.querySelectorAll('.sidebar-set')).toHaveLength(4));
    const data = new Map();
    const transfer = { setData: (k, v) => data.set(k, v), getData: (k) => data.get(k) ?? '', effectAllowed: '', dropEffect: '' };
    const drag = (element, type_name, y) =>
      act(async () => {
        const event = new Event(type_name, { bubbles: true, cancelable: true });
        Object.assign(event, { dataTransfer: transfer, clientY: y });
        element.dispatchEvent(event);
      });
    const entry = (prefix) => document.querySelector(`[data-prefix="${prefix}"]`);
    await drag(entry('zz'), 'dragstart', 0);
    expect(entry('zz').classList.contains('is-dragging')).toBe(true);
    await drag(entry('eva'), 'dragover', 10);
    expect(entry('eva').classList.contains('drop-before')).toBe(true);
    await drag(entry('eva'), 'drop', 10);
    expect(JSON.parse(localStorage.getItem('kemrit-icon-library-order'))).toEqual(['zz', 'eva', 'tabler', 'aa']);
    expect([...document.querySelectorAll('.sidebar-set')].map((e) => e.dataset.prefix)).toEqual(['zz', 'eva', 'tabler', 'aa']);
    expect(entry('zz').classList.contains('just-dropped')).toBe(true);
    // dropping on itself changes nothing
    await drag(entry('aa'), 'dragstart', 0);
    await drag(entry('aa'), 'drop', 500);
    expect(JSON.parse(localStorage.getItem('kemrit-icon-library-order'))).toEqual(['zz', 'eva', 'tabler', 'aa']);
  });

  it('shows the first-run state without sets, with the catalog actions', async () => {
    await start({ libraries: () => [], search: () => answer([]) });
    await eventually(() => expect(document.querySelector('.empty-state h2')?.textContent).toBe('从你的第一个图标库开始'));
    expect(document.querySelector('.sidebar-empty').textContent).toBe('添加一个图标库开始建立你的收藏。');
    const buttons = [...document.querySelectorAll('.empty-actions button')];
    expect(buttons.map((b) => [b.textContent, b.disabled])).toEqual([
      ['安装 Lucide', false],
      ['浏览全部图标库', false],
    ]);
  });

  it('offers "search all libraries" for a query with no results in one set', async () => {
    const shell = await start({ search: ({ library }) => answer(library ? [] : [make_icon(1)]) });
    await eventually(() => expect(document.querySelector('[data-prefix="aa"]')).not.toBeNull());
    await click(document.querySelector('[data-prefix="aa"]'));
    await type(search_field(), 'arrow');
    await eventually(() => expect(document.querySelector('.empty-state h2')?.textContent).toBe('没有找到匹配图标'));
    await click([...document.querySelectorAll('.empty-actions button')].find((b) => b.textContent === '搜全部图库'));
    await eventually(() => expect(shell.calls_of('search').at(-1)).toMatchObject({ query: 'arrow', library: null, style: 'all', page: 0 }));
  });
});
