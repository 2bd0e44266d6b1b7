import { useEffectEvent, useLayoutEffect, useRef } from 'react';
import { reanchor_illustration_page } from './illustrations_logic.js';

// Keeps the page in range as the grid changes: a new page size keeps the
// selected item (else the page's first) in view, a shorter list pulls the
// page back, and the scroll area returns to the top whenever what it shows
// changes, where a page turned by a key gives the focus to its first or last
// card (`edge_focus`).
export function use_illustration_paging({ place, data, listing, selected, edge_focus, scroll_ref }) {
  const { filtered, page_size, pages, page_shown } = listing;
  const { catalog, favorites_loaded } = data;
  const { page, query, series, favorites_only, scene } = place;
  const last_size = useRef(page_size);

  const settle_page = useEffectEvent(() => {
    const old_size = last_size.current;
    last_size.current = page_size;
    if (old_size !== page_size) {
      const index = selected ? filtered.findIndex((item) => item.id === selected.id) : -1;
      place.set_page(reanchor_illustration_page({ page, old_size, new_size: page_size, selected_index: index, count: filtered.length }));
      if (selected) {
        requestAnimationFrame(() => {
          const card = [...(scroll_ref.current?.querySelectorAll('.illustration-card') ?? [])].find((c) => c.dataset.id === selected.id);
          card?.scrollIntoView?.({ block: 'nearest' });
        });
      }
    } else if (page > pages - 1 && (!favorites_only || favorites_loaded)) {
      place.set_page(pages - 1);
    }
  });
  useLayoutEffect(() => {
    if (catalog) settle_page();
  }, [catalog, page_size, pages]);

  useLayoutEffect(() => {
    scroll_ref.current?.scrollTo?.(0, 0);
    const edge = edge_focus.current;
    edge_focus.current = null;
    const cards = scroll_ref.current?.querySelectorAll('.illustration-card') ?? [];
    if (edge) (edge === 'first' ? cards[0] : cards[cards.length - 1])?.focus({ focusVisible: true });
  }, [scroll_ref, edge_focus, page_shown, query, series, favorites_only, scene]);
}
