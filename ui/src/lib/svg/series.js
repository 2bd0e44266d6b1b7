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

// The native side keeps an imported illustration's collection name trimmed
// of Unicode white space, cut to its first 40 characters (code points), and
// "我的导入" when nothing is left; the page works out a new series' id from
// the name as stored.
const COLLECTION_MAX_CHARS = 40;
const EDGE_WHITE_SPACE = /^\p{White_Space}+|\p{White_Space}+$/gu;

export function normalize_collection(name) {
  const trimmed = String(name ?? '').replace(EDGE_WHITE_SPACE, '');
  if (trimmed === '') return DEFAULT_IMPORTED_SERIES_NAME;
  return Array.from(trimmed).slice(0, COLLECTION_MAX_CHARS).join('');
}

// The name of the series a stored import belongs to.
export function collection_name(record) {
  return normalize_collection(record?.collection);
}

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

// Where an import under a typed or dropped name goes, as { id, collection }:
// the series stored under that name; else the default series when the name
// is one the default is shown under (`default_names`, in either language),
// so that no second series shows under the default's name; else a new series
// of that name. `series_ids` holds the ids of the imported series there are.
export function import_target(name, series_ids, default_names) {
  const collection = normalize_collection(name);
  const id = imported_series_id(collection);
  if (id === 'imported' || series_ids.has(id)) return { id, collection };
  if (default_names.some((shown) => normalize_collection(shown) === collection)) {
    return { id: 'imported', collection: DEFAULT_IMPORTED_SERIES_NAME };
  }
  return { id, collection };
}

// Adds the user's imported illustrations (newest first) to the catalog as
// series of their own, grouped by collection name. Merging again is safe.
export function merge_imported_series(catalog, imported) {
  const libraries = (catalog?.libraries ?? []).filter((library) => !is_imported_series(library.id));
  const items = (catalog?.items ?? []).filter((item) => !is_imported_series(item.library));
  const groups = new Map();
  const placed = (imported ?? []).map((record) => {
    const name = collection_name(record);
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

// The scene chips of the illustrations screen, in order; each matches the
// item's text (title, English title, name and tags).
export const illustration_scenes = Object.freeze([
  { name: '缺省页', expression: /缺省页|无结果|暂无|无数据|空状态|错误|页面不存在|404|empty|no-results/iu },
  { name: '办公学习', expression: /办公|工作|文件|文档|阅读|学习|教学|日程|office|document|book|reading/iu },
  { name: '购物支付', expression: /购物|支付|信用卡|优惠|钱包|收据|商店|shopping|payment|wallet|store/iu },
  { name: '旅行出行', expression: /旅行|出行|地图|航班|旅游|travel|scooter|airplane/iu },
]);

// The hidden id under which a removed series is kept.
export function series_hide_id(id) {
  return `library/${id}`;
}

// The fields of the catalog file that the screens use: id, name, license and
// count of a pack; id, library, name, title, enTitle, file and tags of an
// item. Nothing else of the file reaches them.
export function catalog_fields(file) {
  const list = (value) => (Array.isArray(value) ? value : []);
  return {
    libraries: list(file?.libraries).map(({ id, name, license, count }) => ({ id, name, license, count })),
    items: list(file?.items).map(({ id, library, name, title, enTitle, file: path, tags }) => ({
      id,
      library,
      name,
      title,
      enTitle,
      file: path,
      tags: list(tags),
    })),
  };
}

// Where an import into `series_id` would land. hidden: the answer of
// hidden_illustrations (hidden and purged ids); trashed_ids: the hidden ids
// the trash lists. A removed series is hidden under its hide id: in the trash
// it can come back, while one deleted for good stays hidden for ever.
// Answers "shown", "trashed" or "purged".
export function import_series_state(series_id, hidden, trashed_ids) {
  const hide_id = series_hide_id(series_id);
  if ((trashed_ids ?? []).includes(hide_id)) return 'trashed';
  if ((hidden ?? []).includes(hide_id)) return 'purged';
  return 'shown';
}
