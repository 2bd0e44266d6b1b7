import { useCallback, useRef, useState } from 'react';

// The icons workspace's state that the frame's own moves change too (drops,
// the rail, browsing for a project), held by App in three parts:
//   browse: what the grid shows (set, favourites, recent, query, page, style,
//     and the refresh counter that loads the set list and results again);
//   selection: the icon whose detail panel is open;
//   sidebar_menu: the set sidebar's context menu, or null.
export function use_icon_browse() {
  const [current_set, set_current_set_state] = useState(null);
  const [favorites_only, set_favorites_only] = useState(false);
  const [recent_mode, set_recent_mode] = useState(false);
  const [typed_query, set_typed_query] = useState('');
  const [page, set_page] = useState(0);
  const [style_filter, set_style_filter_state] = useState('all');
  const [selected_icon, set_selected_icon] = useState(null);
  const [menu, set_menu] = useState(null);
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

  return {
    browse: {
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
      refresh_counter,
      bump_refresh,
      show_set,
      show_mode,
    },
    selection: { selected_icon, set_selected_icon },
    sidebar_menu: { menu, set_menu },
  };
}
