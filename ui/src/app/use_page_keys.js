import { useEffect, useEffectEvent } from 'react';
import { focus_chosen_card_or_search, focus_icon_search_now } from '../shared/icon_focus.js';
import { page_keys_held } from '../shared/page_keys.js';

// The page-wide keys: one handler on the window, in the bubble phase, so that
// any control that handled the key first (and prevented its default) wins.
export function use_page_keys(state) {
  const on_key = useEffectEvent((event) => {
    if (event.defaultPrevented || event.isComposing || state.mode !== 'icons' || page_keys_held()) return;
    const dialog_open = state.catalog_open || state.settings_open;
    if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === 'k') {
      if (dialog_open) return;
      event.preventDefault();
      focus_icon_search_now();
      return;
    }
    if (event.key !== 'Escape' || document.querySelector('[role="menu"]')) return;
    if (dialog_open) {
      state.close_dialogs();
    } else if (state.selected_icon) {
      state.clear_selection();
      focus_chosen_card_or_search();
    }
  });

  useEffect(() => {
    const listener = (event) => on_key(event);
    window.addEventListener('keydown', listener);
    return () => window.removeEventListener('keydown', listener);
  }, []);
}
