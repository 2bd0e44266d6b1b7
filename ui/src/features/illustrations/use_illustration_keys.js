import { useEffect, useEffectEvent } from 'react';
import { page_turn_edge } from '../../lib/focus_order.js';
import { focus_lost } from '../../shared/focus_return.js';
import { key_belongs_to_control, page_keys_held } from '../../shared/page_keys.js';

// The view's keys, on the window: Cmd/Ctrl+K to the search field, Escape
// closes the detail, Left and Right turn the page (a card that had the focus
// hands it to the new page's first card, or its last going back). None while
// `paused` (the projects screen or a dialog of the frame is shown) or a
// project dialog holds the page's keys.
export function use_illustration_keys({ place, pages, selection, focus, paused }) {
  const { selected, collapse } = selection;
  const { focus_search, edge_focus } = focus;

  const on_key = useEffectEvent((event) => {
    if (event.defaultPrevented || event.isComposing || page_keys_held() || paused) return;
    if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === 'k') {
      event.preventDefault();
      focus_search();
      return;
    }
    if (event.metaKey || event.ctrlKey || event.altKey || event.shiftKey) return;
    if (event.key === 'Escape') {
      if (!selected || document.querySelector('[role="menu"]')) return;
      event.preventDefault();
      collapse();
      return;
    }
    if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
    if (key_belongs_to_control(event.target)) return;
    const shown = Math.min(place.page, pages - 1);
    const next = event.key === 'ArrowLeft' ? shown - 1 : shown + 1;
    if (next < 0 || next > pages - 1) return;
    event.preventDefault();
    if (focus_lost() || event.target.closest?.('[data-focus-list="illustrations"]')) edge_focus.current = page_turn_edge(event.key);
    place.set_page(next);
  });

  useEffect(() => {
    const listener = (event) => on_key(event);
    window.addEventListener('keydown', listener);
    return () => window.removeEventListener('keydown', listener);
  }, []);
}
