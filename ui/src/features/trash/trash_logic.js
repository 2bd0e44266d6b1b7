import { format_count } from '../../lib/format.js';
import { collection_name, DEFAULT_IMPORTED_SERIES_NAME, imported_series_id, is_imported_series } from '../../lib/svg/series.js';
import { translate } from '../../shared/language.js';

// Pure rules of the trash screen, apart from React.

export const SERIES_PREFIX = 'library/';
export const ICON_PREVIEW_LIMIT = 48;
export const SERIES_PREVIEW_LIMIT = 24;
export const EMPTY_TRASHED = Object.freeze({ hiddenIds: [], imported: [] });
// A long trash is put on screen in steps: the first screenful, then this
// many entries more in each following frame.
export const FIRST_STEP = 40;
export const NEXT_STEP = 60;

const list = (value) => (Array.isArray(value) ? value : []);
const text = (value) => (typeof value === 'string' && value !== '' ? value : undefined);

export const library_key = (prefix) => `icon:${prefix}`;
export const illustration_key = (id) => `illu:${id}`;

// Imported illustrations grouped by series id, in the order of their first
// member; a group keeps the name of its first member.
export function imported_groups(imported) {
  const groups = new Map();
  for (const record of list(imported)) {
    const name = collection_name(record);
    const id = imported_series_id(name);
    if (!groups.has(id)) groups.set(id, { id, name, members: [] });
    groups.get(id).members.push(record);
  }
  return groups;
}

function catalog_index(catalog) {
  const libraries = new Map(list(catalog?.libraries).map((library) => [library.id, library]));
  const items = new Map();
  const by_series = new Map();
  for (const item of list(catalog?.items)) {
    items.set(item.id, item);
    if (!by_series.has(item.library)) by_series.set(item.library, []);
    by_series.get(item.library).push(item);
  }
  return { libraries, items, by_series };
}

// What the trash lists, from the four loaded lists and the stored series
// renames: the removed-series rows (one per hidden "library/…" id), the
// single illustrations (trashed imports first, then the other hidden ids) and
// the total, which counts what the rail's badge counts.
export function trash_entries({ removed, trashed, imported, catalog, renames = {}, language = 'zh' }) {
  const sets = list(removed).map((library) => ({
    kind: 'library',
    key: library_key(library.prefix),
    prefix: library.prefix,
    name: library.name,
    count: Number(library.count) || 0,
    custom: Boolean(library.custom),
  }));
  const hidden_ids = list(trashed?.hiddenIds);
  const index = catalog_index(catalog);
  const groups = imported_groups(imported);

  const series = hidden_ids
    .filter((id) => id.startsWith(SERIES_PREFIX))
    .map((hidden_id) => {
      const id = hidden_id.slice(SERIES_PREFIX.length);
      const imported_kind = is_imported_series(id);
      const group = imported_kind ? groups.get(id) : undefined;
      const pack = index.libraries.get(id);
      const pack_items = index.by_series.get(id) ?? [];
      const name =
        text(renames[id]) ?? text(pack?.name) ?? (id === 'imported' ? DEFAULT_IMPORTED_SERIES_NAME : undefined) ?? text(group?.name) ?? id;
      let count;
      if (imported_kind) count = group?.members.length ?? 0;
      else count = Number.isFinite(pack?.count) ? pack.count : pack_items.length;
      return {
        kind: 'series',
        key: illustration_key(hidden_id),
        id: hidden_id,
        series_id: id,
        name,
        count,
        imported: imported_kind,
        preview_file: pack_items[0]?.file || undefined,
        preview_svg: imported_kind ? group?.members[0]?.svg : undefined,
      };
    });

  const trashed_imports = list(trashed?.imported).map((record) => ({
    kind: 'single',
    key: illustration_key(record.id),
    id: record.id,
    title: record.title,
    source: translate(language, DEFAULT_IMPORTED_SERIES_NAME),
    imported: true,
    svg: record.svg,
  }));
  const hidden_singles = hidden_ids
    .filter((id) => !id.startsWith(SERIES_PREFIX))
    .map((id) => {
      const item = index.items.get(id);
      const slash = id.indexOf('/');
      const series_part = slash >= 0 ? id.slice(0, slash) : id;
      const rest = slash >= 0 ? id.slice(slash + 1) : '';
      const title = (language === 'en' ? text(item?.enTitle) : undefined) ?? text(item?.title) ?? text(rest) ?? id;
      const source = text(renames[series_part]) ?? text(index.libraries.get(series_part)?.name) ?? series_part;
      return {
        kind: 'single',
        key: illustration_key(id),
        id,
        title,
        source: translate(language, source),
        imported: false,
        file: item?.file || undefined,
      };
    });
  const singles = [...trashed_imports, ...hidden_singles];
  return { sets, series, singles, total: sets.length + series.length + singles.length };
}

// The pictures of a removed series' preview: its imports (shown from their
// own SVG) or its catalog items (from their files), at most 24, and the
// total the subtitle gives.
// The entries of the category's sections, at most `limit` of them in list
// order (sets, series, singles), and whether that is all of them.
export function entries_within(entries, category, limit) {
  let left = limit;
  const take = (list, own) => {
    if (category !== 'all' && category !== own) return [];
    const taken = list.slice(0, Math.max(0, left));
    left -= list.length;
    return taken;
  };
  const sets = take(entries.sets, 'icon-libs');
  const series = take(entries.series, 'illu-libs');
  const singles = take(entries.singles, 'illu-items');
  return { sets, series, singles, complete: left >= 0 };
}

export function series_preview(entry, imported, catalog, language = 'zh') {
  const items = entry.imported
    ? list(imported)
        .filter((record) => imported_series_id(collection_name(record)) === entry.series_id)
        .slice(0, SERIES_PREVIEW_LIMIT)
        .map((record) => ({ id: record.id, title: record.title, svg: record.svg }))
    : list(catalog?.items)
        .filter((item) => item.library === entry.series_id)
        .slice(0, SERIES_PREVIEW_LIMIT)
        .map((item) => ({ id: item.id, title: (language === 'en' && text(item.enTitle)) || item.title, file: item.file }));
  return { items, total: entry.count || items.length };
}

export function icon_preview_subtitle(count, language) {
  const n = format_count(count);
  if (language === 'en') return `${n} icons${count > ICON_PREVIEW_LIMIT ? ` (previewing first ${ICON_PREVIEW_LIMIT})` : ''}`;
  return `共 ${n} 个图标${count > ICON_PREVIEW_LIMIT ? `（预览前 ${ICON_PREVIEW_LIMIT} 个）` : ''}`;
}

export function series_preview_subtitle(total, language) {
  const n = format_count(total);
  if (language === 'en') return `${n} illustrations${total > SERIES_PREVIEW_LIMIT ? ` (previewing first ${SERIES_PREVIEW_LIMIT})` : ''}`;
  return `共 ${n} 幅插画${total > SERIES_PREVIEW_LIMIT ? `（预览前 ${SERIES_PREVIEW_LIMIT} 幅）` : ''}`;
}

export function source_subtitle(source, language) {
  return language === 'en' ? `Source: ${source}` : `来源：${source}`;
}

// pending: { kind: "library" | "series" | "single", custom?, imported? }.
export function purge_text(pending) {
  if (pending.kind === 'library' && pending.custom) return '永久删除后将彻底清除该自定义图标库的所有 SVG 数据，无法再恢复。';
  if (pending.kind === 'single' && pending.imported) return '永久删除后将彻底清除这幅自定义导入的插画，无法再恢复。';
  return '永久删除后将从回收站彻底移除，不再显示在回收站列表中。';
}

export function restored_notice(name, language) {
  return language === 'en' ? `Restored "${name}"` : `已恢复「${name}」`;
}

// The lists after an illustration id was restored or purged. A restored
// import is back among the imports, first (as the native side lists it).
export function without_illustration(trashed, id) {
  return {
    hiddenIds: list(trashed?.hiddenIds).filter((hidden) => hidden !== id),
    imported: list(trashed?.imported).filter((record) => record.id !== id),
  };
}

// The icon of a set preview with its own box; a width or height of 0 is 24.
export function preview_icon(icon) {
  return { ...icon, width: Number(icon.width) || 24, height: Number(icon.height) || 24 };
}
