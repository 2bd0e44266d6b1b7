import { useCallback, useMemo, useState } from 'react';

// The icons view's state that the frame's own moves change too (drops, the
// rail, browsing for a project). Held by App; the icons view reads it all.
export function use_icon_browse() {
  const [current_set, set_current_set] = useState(null);
  const [favorites_only, set_favorites_only] = useState(false);
  const [recent_mode, set_recent_mode] = useState(false);
  const [typed_query, set_typed_query] = useState('');
  const [page, set_page] = useState(0);
  const [style_filter, set_style_filter] = useState('all');
  const [selected_icon, set_selected_icon] = useState(null);
  const [set_menu, set_set_menu] = useState(null);
  const [refresh_counter, set_refresh_counter] = useState(0);

  const bump_refresh = useCallback(() => set_refresh_counter((n) => n + 1), []);
  // Shows one set (prefix) or all sets (null) from its first page.
  const show_set = useCallback((prefix) => {
    set_current_set(prefix ?? null);
    set_favorites_only(false);
    set_recent_mode(false);
    set_page(0);
  }, []);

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
    }),
    [current_set, favorites_only, recent_mode, typed_query, page, style_filter, selected_icon, set_menu, refresh_counter, bump_refresh, show_set],
  );
}
