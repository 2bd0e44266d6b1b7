import { useCallback, useMemo, useRef, useState } from 'react';

// The icons view's state that the frame's own moves change too (drops, the
// rail, browsing for a project). Held by App; the icons view reads it all.
export function use_icon_browse() {
  const [current_set, set_current_set_state] = useState(null);
  const [favorites_only, set_favorites_only] = useState(false);
  const [recent_mode, set_recent_mode] = useState(false);
  const [typed_query, set_typed_query] = useState('');
  const [page, set_page] = useState(0);
  const [style_filter, set_style_filter_state] = useState('all');
  const [selected_icon, set_selected_icon] = useState(null);
  const [set_menu, set_set_menu] = useState(null);
  const [refresh_counter, set_refresh_counter] = useState(0);
  const current = useRef(current_set);
  current.current = current_set;

  const bump_refresh = useCallback(() => set_refresh_counter((n) => n + 1), []);

  // Another set starts from the first page in all styles, with nothing selected.
  const set_current_set = useCallback((prefix) => {
    const next = prefix ?? null;
    if (next === current.current) return;
    current.current = next;
    set_current_set_state(next);
    set_style_filter_state('all');
    set_page(0);
    set_selected_icon(null);
  }, []);

  const set_style_filter = useCallback((style) => {
    set_style_filter_state(style);
    set_page(0);
    set_selected_icon(null);
  }, []);

  // One of the four browsing modes: all icons (null), one set (prefix),
  // favourites or recent icons; always from the first page, nothing selected.
  const show_mode = useCallback(
    ({ set = null, favorites = false, recent = false }) => {
      set_current_set(set);
      set_favorites_only(favorites);
      set_recent_mode(recent);
      set_page(0);
      set_selected_icon(null);
    },
    [set_current_set],
  );
  const show_set = useCallback((prefix) => show_mode({ set: prefix ?? null }), [show_mode]);

  return useMemo(
    () => ({
      current_set,
      set_current_set,
      favorites_only,
      set_favorites_only,
      recent_mode,
      set_recent_mode,
      typed_query,
      set_typed_query,
      page,
      set_page,
      style_filter,
      set_style_filter,
      selected_icon,
      set_selected_icon,
      set_menu,
      set_set_menu,
      refresh_counter,
      bump_refresh,
      show_set,
      show_mode,
    }),
    [current_set, set_current_set, favorites_only, recent_mode, typed_query, page, style_filter, set_style_filter, selected_icon, set_menu, refresh_counter, bump_refresh, show_set, show_mode],
  );
}
