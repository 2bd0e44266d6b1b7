import { useCallback, useEffect, useEffectEvent, useRef, useState } from 'react';
import { series_hide_id } from '../../lib/svg/series.js';
import { use_on_data_restored } from '../../shared/data_restore.js';
import { read_stored, storage_keys } from '../../shared/storage_keys.js';
import { use_illustration_listing } from './use_illustration_listing.js';
import { use_illustration_place } from './use_illustration_place.js';
import { use_illustrations_data } from './use_illustrations_data.js';

export const UPDATED_EVENT = 'kemrit-illustrations-updated';

// The illustrations view's own state, by concern: where the user is
// (`place`, kept in `place_record` while the view is away), the loaded
// catalog with its hidden ids and favourites (`data`), what they show
// (`listing`), the series names, the selection, the error banner, the
// focus's anchors, and the moves that change several of them at once.
// `leave_projects` closes the projects screen when a sidebar entry is chosen.
export function use_illustrations_state({ place_record, leave_projects }) {
  const place = use_illustration_place(place_record);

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
      place.set_series((current) =>
        current && catalog.libraries.some((l) => l.id === current) && !hidden.has(series_hide_id(current)) ? current : null,
      );
    },
    failed: set_error,
  });

  const listing = use_illustration_listing({ place, data, renames });
  const selected_series = selected ? listing.series_by_id.get(selected.library) : undefined;

  const choose = useCallback(
    ({ series: next = null, favorites: only_favorites = false }) => {
      leave_projects();
      place.set_series(next);
      place.set_favorites_only(only_favorites);
      place.set_scene(null);
      set_selected(null);
      place.set_page(0);
    },
    [leave_projects, place],
  );

  const show_all = () => {
    place.set_series(null);
    place.set_scene(null);
    place.set_favorites_only(false);
    place.set_page(0);
  };

  const update_query = (text) => {
    place.set_query(text);
    place.set_page(0);
    set_selected(null);
  };

  const choose_scene = (name) => {
    place.set_scene(name);
    place.set_page(0);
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
    place.set_query('');
    place.set_scene(null);
    place.set_favorites_only(false);
    place.set_series(id);
    place.set_page(0);
  });
  useEffect(() => {
    const listener = (event) => on_update(event);
    window.addEventListener(UPDATED_EVENT, listener);
    return () => window.removeEventListener(UPDATED_EVENT, listener);
  }, []);

  // A backup restore replaced the database and the stored order and names.
  use_on_data_restored(() => {
    listing.order.reloadOrder();
    set_renames(read_stored(storage_keys.illustration_library_names));
    set_selected(null);
    set_reload((n) => n + 1);
    set_favorites_reload((n) => n + 1);
  });

  return {
    place,
    data,
    listing,
    banner: { error, set_error, retry: () => set_reload((n) => n + 1) },
    names: { renames, set_renames },
    selection: { selected, set_selected, selected_series, chosen_card, collapse },
    focus: { search_field, edge_focus, focus_search },
    moves: { choose, show_all, update_query, choose_scene },
  };
}
