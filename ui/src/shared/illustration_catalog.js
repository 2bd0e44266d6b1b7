import { catalog_fields } from '../lib/svg/series.js';

// The page's own illustration catalog, shared by the illustrations and the
// trash screens.
const CATALOG_URL = '/illustrations/catalog.json';

export async function load_catalog_file() {
  const response = await fetch(CATALOG_URL);
  if (!response.ok) throw new Error('本地插画目录读取失败');
  return catalog_fields(await response.json());
}
