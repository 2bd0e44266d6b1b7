import { useCallback, useEffect, useEffectEvent, useMemo, useRef, useState } from 'react';
import { page_count } from '../../lib/pagers.js';
import { illustration_scenes, series_hide_id } from '../../lib/svg/series.js';
import { use_on_data_restored } from '../../shared/data_restore.js';
import { read_stored, storage_keys } from '../../shared/storage_keys.js';
import { use_drag_order } from '../../shared/use_drag_order.js';
import { filter_illustrations, illustration_page_size, query_tokens, search_text, visible_items, visible_series } from './illustrations_logic.js';
import { use_browse_state } from './use_browse_state.js';
import { use_illustrations_data } from './use_illustrations_data.js';

export const UPDATED_EVENT = 'kemrit-illustrations-updated';
const series_key = (series) => series.id;

// The illustrations view's own state: where the user is (kept in
// `browse_state` while the view is away), the loaded catalog, hidden ids and
// favourites, the series names, the selection and the error banner; and what
// they show: the visible series and items, the filtered list and its page.
// `leave_projects` closes the projects screen when a sidebar entry is chosen.
export function use_illustrations_state({ browse_state, leave_projects }) {
  const browse = use_browse_state(browse_state);
  const { series, query, scene, favorites_only, page, columns } = browse;

  const [reload, set_reload] = useState(0);
  const [favorites_reload, set_favorites_reload] = useState(0);
  const [error, set_error] = useState('');
  const [renames, set_renames] = useState(() => read_stored(storage_keys.illustration_library_names));
  const [selected, set_selected] = useState(null);
  const search_field = useRef(null);
  // The card chosen last, which gets the focus back when the detail closes.
  const chosen_card = useRef(null);
  // A page turned by a key from the grid: its first or last card takes the focus.
  const edge_focus = useRef(null);

  const data = use_illustrations_data({
    reload,
    favorites_reload,
    started: () => set_error(''),
    loaded: (catalog, hidden) => {
      // The current series stays only while it is still there and shown.
      browse.set_series((current) =>
        current && catalog.libraries.some((l) => l.id === current) && !hidden.has(series_hide_id(current)) ? current : null,
      );
    },
    failed: set_error,
  });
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
  const selected_series = selected ? series_by_id.get(selected.library) : undefined;

  const choose = useCallback(
    ({ series: next = null, favorites: only_favorites = false }) => {
      leave_projects();
      browse.set_series(next);
      browse.set_favorites_only(only_favorites);
      browse.set_scene(null);
      set_selected(null);
      browse.set_page(0);
    },
    [leave_projects, browse],
  );

  const show_all = () => {
    browse.set_series(null);
    browse.set_scene(null);
    browse.set_favorites_only(false);
    browse.set_page(0);
  };

  const update_query = (text) => {
    browse.set_query(text);
    browse.set_page(0);
    set_selected(null);
  };

  const choose_scene = (name) => {
    browse.set_scene(name);
    browse.set_page(0);
    set_selected(null);
  };

  const focus_search = () => {
    search_field.current?.focus();
    search_field.current?.select?.();
  };

  const collapse = () => {
    set_selected(null);
    if (chosen_card.current?.isConnected) chosen_card.current.focus();
    else search_field.current?.focus();
  };

  // The drop import's reload event: it may name the series to show.
  const on_update = useEffectEvent((event) => {
    set_reload((n) => n + 1);
    const id = event.detail?.seriesId;
    if (!id) return;
    browse.set_query('');
    browse.set_scene(null);
    browse.set_favorites_only(false);
    browse.set_series(id);
    browse.set_page(0);
  });
  useEffect(() => {
    const listener = (event) => on_update(event);
    window.addEventListener(UPDATED_EVENT, listener);
    return () => window.removeEventListener(UPDATED_EVENT, listener);
  }, []);

  // A backup restore replaced the database and the stored order and names.
  use_on_data_restored(() => {
    order.reloadOrder();
    set_renames(read_stored(storage_keys.illustration_library_names));
    set_selected(null);
    set_reload((n) => n + 1);
    set_favorites_reload((n) => n + 1);
  });

  return {
    browse,
    data,
    error,
    set_error,
    retry: () => set_reload((n) => n + 1),
    renames,
    set_renames,
    selected,
    set_selected,
    selected_series,
    search_field,
    chosen_card,
    edge_focus,
    series_by_id,
    order,
    items,
    counts,
    favorites_count,
    filtered,
    page_size,
    pages,
    page_shown,
    page_items,
    choose,
    show_all,
    update_query,
    choose_scene,
    focus_search,
    collapse,
  };
}
