import { featured_icon_sets } from '../../shared/LibraryLogo.jsx';

// Pure rules of the icons view, apart from React.

export const SEARCH_DEBOUNCE_MS = 120;
export const RECENT_LIMIT = 60;
const HISTORY_LIMIT = 6;
export const ROW_HEIGHT = 116;
export const OVERSCAN_ROWS = 3;
// Columns of the grid until its width is measured; the start-up search asks
// a page for this many.
export const INITIAL_COLUMNS = 10;
// The title bar, the search header and the footer take at least this much of
// the window's height. Until the grid's area is in the document, the rest of
// the window stands for its height: an estimate on the small side only means
// that the rows it leaves out follow once the area is measured, in the same
// commit, before anything is painted.
export const GRID_CHROME_MIN_HEIGHT = 150;

const featured_position = (prefix) => {
  const at = featured_icon_sets.findIndex((set) => set.prefix === prefix);
  return at < 0 ? 99 : at;
};

// The built-in sets first in their fixed order, the others by name.
export function sort_libraries(list) {
  const collator = new Intl.Collator();
  return [...list].sort(
    (a, b) => featured_position(a.prefix) - featured_position(b.prefix) || collator.compare(String(a.name), String(b.name)),
  );
}

// A query with results goes first in the history; an equal older entry goes.
export function push_history(history, query) {
  const text = query.trim();
  if (!text) return history;
  return [text, ...history.filter((entry) => entry !== text)].slice(0, HISTORY_LIMIT);
}

// Recent icons whose name or set name holds the query (lower case).
export function filter_recent(items, query) {
  const needle = query.trim().toLowerCase();
  if (!needle) return items;
  return items.filter(
    (icon) => String(icon.name).toLowerCase().includes(needle) || String(icon.libraryName).toLowerCase().includes(needle),
  );
}

const MENU_WIDTH = 170;
export const SET_MENU_HEIGHT = 52;
export const ICON_MENU_HEIGHT = 160;

// A context menu stays inside the window.
export function clamp_menu(x, y, window_width, window_height, menu_height) {
  return { x: Math.min(x, window_width - MENU_WIDTH), y: Math.min(y, window_height - menu_height) };
}

const HINTS = {
  query: ['试试更短的英文名称，或“用户”“箭头”等常用中文词。', 'Try a shorter keyword or another search term.'],
  recent: ['复制或导出过的图标会自动记录在这里，方便随时复用。', 'Icons you copy or export appear here automatically.'],
  favorites: ['选择图标后，点击星标即可收藏。', null],
  style: ['试试切换到“全部”，查看其他样式。', 'Try switching to "All" to view other styles.'],
  other: ['连接开源图标库，安装后无需联网即可搜索和导出。', 'Install open-source icon libraries to search and export offline.'],
};

// What an empty grid says, and which buttons it offers. `hint` is
// [Chinese, English twin or null (then the dictionary's)].
export function empty_state({ committed_query, recent_mode, favorites_only, sets_count, style_filter, current_set }) {
  const query = committed_query.trim() !== '';
  const styled = sets_count > 0 && style_filter !== 'all';
  let heading;
  let hint;
  if (query) [heading, hint] = ['没有找到匹配图标', HINTS.query];
  else if (recent_mode) [heading, hint] = ['还没有最近使用记录', HINTS.recent];
  else if (favorites_only) [heading, hint] = ['还没有收藏', HINTS.favorites];
  else if (styled) [heading, hint] = ['没有当前样式的图标', HINTS.style];
  else if (sets_count > 0) [heading, hint] = ['这个图标库暂无图标', HINTS.other];
  else [heading, hint] = ['从你的第一个图标库开始', HINTS.other];
  return {
    heading,
    hint,
    search_all: query && (current_set !== null || favorites_only || style_filter !== 'all'),
    first_set: sets_count === 0 && !favorites_only,
  };
}

// Where an arrow key moves the selection on a page of `count` icons:
// {index} of the icon to select, {page} to turn to, or null.
export function arrow_move(key, index, count, columns, page, pages) {
  const step = { ArrowLeft: -1, ArrowRight: 1, ArrowUp: -columns, ArrowDown: columns }[key];
  if (step === undefined) return null;
  if (index < 0) {
    if (key === 'ArrowLeft' && page > 0) return { page: page - 1 };
    if (key === 'ArrowRight' && page < pages - 1) return { page: page + 1 };
    return null;
  }
  const next = index + step;
  if (next >= 0 && next < count) return { index: next };
  if (key === 'ArrowLeft' && page > 0) return { page: page - 1 };
  if (key === 'ArrowRight' && page < pages - 1) return { page: page + 1 };
  return null;
}

export { jump_target } from '../../lib/pagers.js';
