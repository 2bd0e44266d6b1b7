export const DEFAULT_IMPORTED_SERIES_NAME = '我的导入';

export const imported_series_template = Object.freeze({
  id: 'imported',
  name: DEFAULT_IMPORTED_SERIES_NAME,
  author: '本地导入',
  style: '自选插画',
  url: '',
  license: '沿用原文件授权',
  licenseUrl: '',
  licenseNote: '已保存到Kemrit本地，不依赖原文件位置。使用与分享请沿用素材原有授权。',
  count: 0,
});

export function is_imported_series(id) {
  return id === 'imported' || String(id).startsWith('imported-');
}

// The id of the series an imported illustration belongs to. It travels in
// backups (order, renames, hidden series), so it must stay bit-exact: FNV-1a
// over UTF-16 code units, plus the head of a second multiplicative hash.
export function imported_series_id(name) {
  const trimmed = String(name ?? '').trim();
  if (trimmed === '' || trimmed === DEFAULT_IMPORTED_SERIES_NAME) return 'imported';
  let h1 = 0x811c9dc5;
  let h2 = 0x9e3779b9;
  for (let i = 0; i < trimmed.length; i += 1) {
    const c = trimmed.charCodeAt(i);
    h1 = Math.imul(h1 ^ c, 0x01000193) >>> 0;
    h2 = Math.imul(h2 ^ (c + i), 0x85ebca6b) >>> 0;
  }
  return `imported-${h1.toString(16).padStart(8, '0')}${h2.toString(16).slice(0, 4).padStart(4, '0')}`;
}

// Adds the user's imported illustrations (newest first) to the catalog as
// series of their own, grouped by collection name. Merging again is safe.
export function merge_imported_series(catalog, imported) {
  const libraries = (catalog?.libraries ?? []).filter((library) => !is_imported_series(library.id));
  const items = (catalog?.items ?? []).filter((item) => !is_imported_series(item.library));
  const groups = new Map();
  const placed = (imported ?? []).map((record) => {
    const name = String(record.collection ?? '').trim() || DEFAULT_IMPORTED_SERIES_NAME;
    const id = imported_series_id(name);
    if (!groups.has(id)) groups.set(id, { id, name, count: 0 });
    const group = groups.get(id);
    group.count += 1;
    return { record, group };
  });
  if (!groups.has('imported')) groups.set('imported', { id: 'imported', name: DEFAULT_IMPORTED_SERIES_NAME, count: 0 });
  const series = [...groups.values()].map((group) => ({
    ...imported_series_template,
    id: group.id,
    name: group.name,
    count: group.count,
  }));
  const imported_items = placed.map(({ record, group }) => ({
    ...record,
    library: group.id,
    file: '',
    source: group.name,
    tags: ['导入', '自选插画', group.name, record.title],
  }));
  return { ...catalog, libraries: [...libraries, ...series], items: [...imported_items, ...items] };
}
