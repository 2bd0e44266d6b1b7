import { useCallback, useLayoutEffect, useRef } from 'react';
import { neighbour_key } from '../../lib/focus_order.js';
import { card_focus_gone, focus_icon_search_now, focus_returning_to } from '../../shared/icon_focus.js';

// While its row is on its way into view, the focus stays owed to the icon
// unless it moved elsewhere.
const focus_moved = (was, active) => active !== was.active && active !== document.body && active !== null;

const card_of = (scroll_element, id) => scroll_element.querySelector(`.icon-card[data-icon-id="${id}"]`);

// Cards are keyed by their place in the row, not by icon: a new answer or
// column count gives the same elements other icons (updating them costs far
// less than building new ones). The keyboard focus follows its icon; when
// that icon is no longer shown, it goes to the icon's neighbour in the
// answer before, else to the search field. A focus that Escape gave back to
// a card follows its icon into view while it is on the page, and goes on to
// the search field when the icon leaves it (card_focus_gone). An arrow key
// that turned the page from the grid owes the focus to the next answer's
// first or last card (`focus_after_turn`); `focus_index` gives it to an
// icon's card, now or once its row is in; `owed_into_view` names the icon
// whose row the focus waits for.
//
// Where the focus was is read while the new layout renders: by its commit,
// the element that held it shows another icon.
export function use_card_focus({ items, columns, scroll_element, virtualizer, virtual_rows }) {
  const layout_seen = useRef({ items, columns });
  const focused_card = useRef(null);
  const owed_edge = useRef(null);
  if (layout_seen.current.items !== items || layout_seen.current.columns !== columns) {
    const seen = layout_seen.current.items;
    layout_seen.current = { items, columns };
    const active = document.activeElement;
    const edge = seen === items ? null : owed_edge.current;
    if (edge !== null) {
      owed_edge.current = null;
      const icon = edge === 'first' ? items[0] : items[items.length - 1];
      const free = active === null || active === document.body || scroll_element?.contains(active);
      if (icon && free) focused_card.current = { id: String(icon.id), quick_copy: false, active, visible: true, into_view: true };
    } else if (focused_card.current === null || focus_moved(focused_card.current, active)) {
      const card = scroll_element?.contains(active) ? active.closest('.icon-cell')?.querySelector('.icon-card') : null;
      // Its focus ring goes with it, as a keyboard user sees it now.
      const visible = Boolean(card) && active.matches(':focus-visible');
      // The icons shown before, for a neighbour when its icon is gone.
      const shown = seen === items ? null : seen.map((icon) => String(icon.id));
      focused_card.current = card ? { id: card.dataset.iconId, quick_copy: active !== card, active, visible, shown } : null;
    }
  }

  useLayoutEffect(() => {
    const was = focused_card.current;
    if (was === null || !scroll_element) return;
    const active = document.activeElement;
    if (focus_moved(was, active)) {
      focused_card.current = null;
      return;
    }
    const card = card_of(scroll_element, was.id);
    if (card) {
      focused_card.current = null;
      const target = was.quick_copy ? card.parentElement.querySelector('.quick-copy') : card;
      if (active !== target) target.focus({ preventScroll: true, focusVisible: was.visible });
      return;
    }
    const at = items.findIndex((icon) => String(icon.id) === was.id);
    if (at >= 0 && (was.into_view || String(focus_returning_to()) === was.id)) {
      was.into_view = true;
      virtualizer.scrollToIndex(Math.floor(at / columns), { align: 'auto' });
      return;
    }
    focused_card.current = null;
    if (card_focus_gone(was.id) || !scroll_element.contains(active)) return;
    // Its icon left the answer (removed from the recent icons, say): the
    // next icon that is still shown, else the one before, else the search
    // field; never the page's body.
    const next = was.shown ? neighbour_key(was.shown, was.shown.indexOf(was.id), new Set(items.map((icon) => String(icon.id)))) : null;
    if (next !== null) {
      const neighbour = card_of(scroll_element, next);
      if (neighbour) {
        neighbour.focus({ preventScroll: true, focusVisible: was.visible });
        return;
      }
      focused_card.current = { ...was, id: next, shown: null, into_view: true };
      virtualizer.scrollToIndex(Math.floor(items.findIndex((icon) => String(icon.id) === next) / columns), { align: 'auto' });
      return;
    }
    if (!focus_icon_search_now()) active.blur();
  }, [items, columns, scroll_element, virtual_rows, virtualizer]);

  const focus_index = useCallback(
    (index) => {
      const id = String(items[index].id);
      const card = scroll_element ? card_of(scroll_element, id) : null;
      if (card) card.focus({ preventScroll: true, focusVisible: true });
      else focused_card.current = { id, quick_copy: false, active: document.activeElement, visible: true, into_view: true };
    },
    [items, scroll_element],
  );
  const focus_after_turn = useCallback((edge) => {
    owed_edge.current = edge;
  }, []);
  const owed_into_view = useCallback(() => (focused_card.current?.into_view ? focused_card.current.id : null), []);
  return { focus_index, focus_after_turn, owed_into_view };
}
