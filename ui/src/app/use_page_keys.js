import { useEffect, useRef } from 'react';
import { focus_chosen_card_or_search, focus_icon_search_now } from '../shared/icon_focus.js';
import { page_keys_held } from '../shared/page_keys.js';

// The page-wide keys: one handler on the window, in the bubble phase, so that
// any control that handled the key first (and prevented its default) wins.
export function use_page_keys(state) {
  const latest = useRef(state);
  latest.current = state;

  useEffect(() => {
    const on_key = (event) => {
      const s = latest.current;
      if (event.defaultPrevented || event.isComposing || s.mode !== 'icons' || page_keys_held()) return;
      const dialog_open = s.catalog_open || s.settings_open;
      if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === 'k') {
        if (dialog_open) return;
        event.preventDefault();
        focus_icon_search_now();
        return;
      }
      if (event.key !== 'Escape' || document.querySelector('[role="menu"]')) return;
      if (dialog_open) {
        s.close_dialogs();
      } else if (s.selected_icon) {
        s.clear_selection();
        focus_chosen_card_or_search();
      }
    };
    window.addEventListener('keydown', on_key);
    return () => window.removeEventListener('keydown', on_key);
  }, []);
}
