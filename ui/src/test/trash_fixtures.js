// Illustration records for the trash's tests: a small drawing per number,
// imported records with a given collection, catalog items.
export const drawing = (n) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><rect width="${n}" height="${n}"/></svg>`;

export const imported_record = (n, collection = '我的导入') => ({
  id: `imported/${String(n).padStart(64, '0')}`,
  name: String(n).padStart(64, '0'),
  title: `草图 ${n}`,
  svg: drawing(n),
  viewBox: '0 0 10 10',
  collection,
});

export const catalog_item = (library, name, title, enTitle) => ({
  id: `${library}/${name}`,
  library,
  name,
  title,
  enTitle,
  file: `illustrations/${library}/${name}.svg`,
  tags: [],
});
