import { useMemo } from 'react';
import { page_count } from '../../lib/pagers.js';
import { illustration_scenes } from '../../lib/svg/series.js';
import { storage_keys } from '../../shared/storage_keys.js';
import { use_drag_order } from '../../shared/use_drag_order.js';
import { filter_illustrations, illustration_page_size, query_tokens, search_text, visible_items, visible_series } from './illustrations_logic.js';

const series_key = (series) => series.id;

// What the loaded catalog shows from where the user is (`place`): the
// visible series in the user's order and by id, the visible items and their
// counts, the filtered list and the page of it in view.
export function use_illustration_listing({ place, data, renames }) {
  const { series, query, scene, favorites_only, page, columns } = place;
  const { catalog, hidden, favorites } = data;
  const series_list = useMemo(() => visible_series(catalog, hidden, renames), [catalog, hidden, renames]);
  const order = use_drag_order(storage_keys.illustration_library_order.key, series_list, series_key);
  const series_by_id = useMemo(() => new Map(series_list.map((s) => [s.id, s])), [series_list]);
  const items = useMemo(() => visible_items(catalog, hidden), [catalog, hidden]);
  const texts = useMemo(() => {
    const names = new Map((catalog?.libraries ?? []).map((l) => [l.id, l.name]));
    const cache = new Map();
    return (item) => {
      let text = cache.get(item);
      if (text === undefined) {
        text = search_text(item, names.get(item.library));
        cache.set(item, text);
      }
      return text;
    };
  }, [catalog]);
  const counts = useMemo(() => {
    const map = new Map();
    for (const item of items) map.set(item.library, (map.get(item.library) ?? 0) + 1);
    return map;
  }, [items]);
  const favorites_count = useMemo(() => items.filter((item) => favorites.has(item.id)).length, [items, favorites]);
  const scene_expression = illustration_scenes.find((s) => s.name === scene)?.expression ?? null;
  const filtered = useMemo(
    () => filter_illustrations(items, { series, favorites_only, favorites, scene: scene_expression, tokens: query_tokens(query) }, texts),
    [items, series, favorites_only, favorites, scene_expression, query, texts],
  );
  const page_size = illustration_page_size(columns);
  const pages = page_count(filtered.length, page_size);
  const page_shown = Math.min(page, pages - 1);
  const page_items = useMemo(() => filtered.slice(page_shown * page_size, (page_shown + 1) * page_size), [filtered, page_shown, page_size]);
  return { order, series_by_id, items, counts, favorites_count, filtered, page_size, pages, page_shown, page_items };
}
