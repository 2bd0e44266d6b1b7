import { DEFAULT_IMPORTED_SERIES_NAME, is_imported_series, series_hide_id } from '../../lib/svg/series.js';

// Pure rules of the illustrations screen, apart from React.

const DEFAULT_SERIES_NAME = DEFAULT_IMPORTED_SERIES_NAME;
export const SERIES_NAME_MAX = 40;
const MAX_IMPORT_FILES = 100;
const MAX_IMPORT_BYTES = 20 * 1024 * 1024;
export const BATCH_LIMIT_MESSAGE = '每次最多导入100幅SVG，总计不超过20 MB，请分批导入。';
export const NOTICE_MS = 3000;
const MENU_WIDTH = 175;
const MENU_HEIGHT = 52;
export const PNG_COPY_SIZE = 640;

// A page holds whole rows of about 96 cards.
export function illustration_page_size(columns) {
  const c = Math.max(1, Math.floor(columns) || 1);
  return c * Math.max(1, Math.floor(96 / c));
}

// After a change of page size: the page that holds the selected item when it
// is on the current page, else the current page's first item.
export function reanchor_illustration_page({ page, old_size, new_size, selected_index, count }) {
  const on_page = selected_index >= page * old_size && selected_index < (page + 1) * old_size;
  const anchor = selected_index !== null && selected_index !== undefined && selected_index >= 0 && on_page ? selected_index : page * old_size;
  const pages = Math.max(1, Math.ceil(count / new_size));
  return Math.min(pages - 1, Math.floor(anchor / new_size));
}

// Columns from the grid's computed `grid-template-columns`: one per track.
// A grid without a template ("none") leaves them as they were.
export function columns_from_template(template, current) {
  const text = String(template ?? '').trim();
  if (text === '' || text === 'none') return current;
  return Math.max(1, text.split(/\s+/).length);
}

function item_text(item) {
  return [item.title, item.enTitle ?? '', item.name, ...(item.tags ?? [])].join(' ');
}

export function query_tokens(query) {
  return String(query ?? '')
    .normalize('NFKC')
    .trim()
    .toLowerCase()
    .split(/\s+/)
    .filter(Boolean);
}

// What the query tokens are looked for in: the item's text and the catalog
// name of its series (not the user's rename).
export function search_text(item, catalog_name) {
  return `${item_text(item)} ${catalog_name ?? ''}`.normalize('NFKC').toLowerCase();
}

// The series the sidebar lists: not removed, each with the name shown for it.
export function visible_series(catalog, hidden, renames) {
  return (catalog?.libraries ?? [])
    .filter((library) => !hidden.has(series_hide_id(library.id)))
    .map((library) => ({ ...library, shown_name: renames[library.id] ?? library.name }));
}

export function visible_items(catalog, hidden) {
  return (catalog?.items ?? []).filter((item) => !hidden.has(item.id) && !hidden.has(series_hide_id(item.library)));
}

// filter: { series, favorites_only, favorites (Set), scene (expression or
// null), tokens }; texts: item → its search_text.
export function filter_illustrations(items, filter, texts) {
  const { series, favorites_only, favorites, scene, tokens } = filter;
  return items.filter((item) => {
    if (series && item.library !== series) return false;
    if (favorites_only && !favorites.has(item.id)) return false;
    if (scene && !scene.test(item_text(item))) return false;
    if (tokens.length === 0) return true;
    const haystack = texts(item);
    return tokens.every((token) => haystack.includes(token));
  });
}

// What an empty grid says and offers. Texts are the Chinese labels.
export function empty_state({ query, series, favorites_only, scene }) {
  const has_query = query.trim() !== '';
  const filtered = Boolean(series) || favorites_only || Boolean(scene);
  if (favorites_only && !has_query) {
    return { heading: '还没有收藏插画', hint: '打开一幅插画，点击“添加收藏”。', button: '浏览全部插画', action: 'show_all' };
  }
  const hint = has_query && filtered ? '可以保留关键词，在全部插画中继续找。' : '试试人物、阅读、咖啡，或插画的英文名称。';
  if (has_query && filtered) return { heading: '没有找到匹配插画', hint, button: '搜索全部插画', action: 'show_all' };
  if (has_query) return { heading: '没有找到匹配插画', hint, button: '清空关键词', action: 'clear_query' };
  return { heading: '没有找到匹配插画', hint, button: '浏览全部插画', action: 'show_all' };
}

// The whole import is refused above 100 files or 20 MiB.
export function within_batch_limits(files) {
  const bytes = files.reduce((sum, file) => sum + (Number(file.size) || 0), 0);
  return files.length <= MAX_IMPORT_FILES && bytes <= MAX_IMPORT_BYTES;
}

export function import_notice({ added, passed, failed, name }) {
  let text = `已导入 ${added} 幅到「${name}」`;
  if (passed - added > 0) text += `，跳过 ${passed - added} 幅重复文件`;
  if (failed > 0) text += `，${failed} 个文件未导入`;
  return text;
}

// The banner after files failed the check: the first five, and how many more.
export function import_failures_banner(failures) {
  const text = failures.slice(0, 5).join('；');
  return failures.length > 5 ? `${text}；另有${failures.length - 5}个文件未通过检查` : text;
}

// Characters that no file name may hold on the systems the files go to.
const FORBIDDEN_IN_FILE_NAME = /[\\/:*?"<>|]/g;

// The base of an exported or dragged file's name.
export function export_base(item) {
  if (item.library === 'imported') return String(item.title).replace(FORBIDDEN_IN_FILE_NAME, '-');
  return `${item.library}-${item.name}`;
}

export function drag_name(item) {
  return item.library === 'imported' ? String(item.title) : `${item.library}-${item.name}`;
}

const TAG_NAMES = {
  插画: 'Illustration',
  手绘插画: 'Hand-drawn',
  扁平人物: 'Flat People',
  人物: 'People',
  场景: 'Scene',
  浅色: 'Light',
  深色: 'Dark',
  缺省页: 'Empty States',
  办公学习: 'Work & Study',
  购物支付: 'Shopping',
  旅行出行: 'Travel',
  导入: 'Imported',
  自选插画: 'Custom',
};
const CHINESE = /[\u4e00-\u9fa5]/;

// The tags as shown: distinct; in English translated by the table, and
// Chinese tags without an entry left out. Each keeps the tag it came from.
export function shown_tags(tags, language) {
  const seen = new Set();
  const out = [];
  for (const tag of tags ?? []) {
    let label = tag;
    if (language === 'en') {
      label = TAG_NAMES[tag] ?? tag;
      if (!(tag in TAG_NAMES) && CHINESE.test(tag)) continue;
    }
    if (seen.has(label)) continue;
    seen.add(label);
    out.push({ tag, label });
  }
  return out;
}

// target: { kind: "series" } or { kind: "item", item }.
export function removal_label(target, english) {
  if (target.kind === 'series') return english ? 'Remove Series' : '删除插画库';
  if (is_imported_series(target.item.library)) return english ? 'Delete Illustration' : '删除插画';
  return english ? 'Hide Illustration' : '隐藏插画';
}

export function removal_title(label, name, english) {
  return english ? `${label} "${name}"?` : `${label}「${name}」？`;
}

export function removal_text(target, english) {
  if (target.kind === 'series') {
    return english
      ? 'This series will be moved to Trash. You can preview, restore, or permanently delete it anytime.'
      : '这组插画将移入左侧「回收站」，可随时查看、恢复或永久删除。已加入项目的素材会保留。';
  }
  if (english) return 'This illustration will be moved to Trash. You can restore or permanently delete it anytime.';
  if (target.item.library === 'imported') return '这幅插画将移入左侧「回收站」，可随时恢复或永久删除。磁盘上的原 SVG 文件会保留。';
  return '这幅插画将移入左侧「回收站」，可随时恢复或永久删除。';
}

// A menu stays 4 px inside the window.
export function menu_position(x0, y0, width, height) {
  return { x: Math.max(4, Math.min(x0, width - MENU_WIDTH)), y: Math.max(4, Math.min(y0, height - MENU_HEIGHT)) };
}

// The renames after the user named `series` `name` (trimmed, not empty): its
// own catalog name takes the entry away.
export function renamed(names, series, name) {
  const next = { ...names };
  if (name === series.name) delete next[series.id];
  else next[series.id] = name;
  return next;
}

// The chips of the import dialog: the default series, then the other
// imported series in sidebar order. A chip names its series by id, with the
// collection its imports are stored under and the name it is shown under.
export function import_target_chips(series_list) {
  const imported = series_list.filter((series) => is_imported_series(series.id));
  const default_series = imported.find((series) => series.id === 'imported') ?? {
    id: 'imported',
    name: DEFAULT_SERIES_NAME,
    shown_name: DEFAULT_SERIES_NAME,
  };
  return [default_series, ...imported.filter((series) => series.id !== 'imported')].map(({ id, name, shown_name }) => ({
    id,
    collection: name,
    shown_name,
  }));
}

export function shown_title(item, language) {
  return language === 'en' && item.enTitle ? item.enTitle : item.title;
}
