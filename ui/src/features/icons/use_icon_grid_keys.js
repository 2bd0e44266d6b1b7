import { useEffect, useEffectEvent } from 'react';
import { page_turn_edge } from '../../lib/focus_order.js';
import { carry_focus, focus_lost } from '../../shared/focus_return.js';
import { copy_icon_svg } from '../../shared/icon_actions.js';
import { remember_chosen_icon } from '../../shared/icon_focus.js';
import { key_belongs_to_control, page_keys_held } from '../../shared/page_keys.js';
import { arrow_move } from './icons_logic.js';

// The grid's own keys, on the window: copy, arrows and page turns. `grid` is
// the IconGrid's handle; `pages` the number of pages of the answer; none
// while `paused` (a dialog of the frame or a context menu is open) or while
// the search loads. The focus goes with the
// selection to its card, or on a page turn to the new page's first card
// (Right) or last (Left); from a control of the detail panel it stays in the
// panel, which is built anew for the next icon.
export function use_icon_grid_keys({ browse, selection, search, grid, pages, paused }) {
  const items = search.result.items;
  const grid_key = useEffectEvent((event) => {
    if (event.defaultPrevented || event.isComposing || page_keys_held()) return;
    if (paused || search.loading) return;
    if (key_belongs_to_control(event.target)) return;
    const selected = selection.selected_icon;
    if ((event.metaKey || event.ctrlKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === 'c') {
      const text_selected = (window.getSelection?.()?.toString() ?? '') !== '';
      if (selected && !text_selected) {
        event.preventDefault();
        copy_icon_svg(selected, selected);
      }
      return;
    }
    if (event.metaKey || event.ctrlKey || event.altKey || event.shiftKey) return;
    const index = selected ? items.findIndex((icon) => icon.id === selected.id) : -1;
    const move = arrow_move(event.key, index, items.length, search.columns, browse.page, pages);
    if (!move) return;
    event.preventDefault();
    const follows = focus_lost() || Boolean(grid.current?.holds_focus());
    if (move.page !== undefined) {
      if (follows) grid.current?.focus_after_turn(page_turn_edge(event.key));
      browse.set_page(move.page);
    } else {
      const icon = items[move.index];
      const panel = event.target instanceof Element ? event.target.closest('[data-focus-carry]') : null;
      if (panel) carry_focus(panel);
      selection.set_selected_icon(icon);
      grid.current?.show_index(move.index);
      if (follows) grid.current?.focus_index(move.index);
      // Escape returns the focus to the card chosen last, by click or key.
      remember_chosen_icon(icon.id);
    }
  });
  useEffect(() => {
    const on_key = (event) => grid_key(event);
    window.addEventListener('keydown', on_key);
    return () => window.removeEventListener('keydown', on_key);
  }, []);
}
