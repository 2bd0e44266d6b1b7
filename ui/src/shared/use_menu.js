import { useEffect, useEffectEvent } from 'react';
import { menu_step } from '../lib/focus_order.js';
import { anchor_menu, focus_anchor, focus_for_input, focus_lost, return_focus } from './focus_return.js';

const ITEMS = '[role="menuitem"]:not(:disabled)';

// A context menu opened on `opener`: focuses its first item; Down and Up
// (wrapping), Home and End move among its items; Escape and Tab close it and
// give the focus back to the opener (or, when the opener is gone, to its
// neighbour or its view's home); a press outside it closes it. An item's
// action that leaves the focus nowhere (the menu is gone) gives it back too.
export function use_menu(ref, close, opener) {
  const close_now = useEffectEvent(() => close());
  const opener_now = useEffectEvent(() => opener);
  // Once per menu: a later render must not move the focus back to the top.
  useEffect(() => {
    const menu = ref.current;
    if (!menu) return undefined;
    const anchor = focus_anchor(opener_now());
    anchor_menu(menu, anchor);
    const first = menu.querySelector(ITEMS);
    if (first) focus_for_input(first);
    let pressed_outside = false;
    const on_press = (event) => {
      if (menu.contains(event.target)) return;
      pressed_outside = true;
      close_now();
    };
    const on_key = (event) => {
      if (event.key === 'Escape' || event.key === 'Tab') {
        event.preventDefault();
        event.stopPropagation();
        close_now();
        return_focus(anchor);
        return;
      }
      const items = [...menu.querySelectorAll(ITEMS)];
      const next = menu_step(event.key, items.indexOf(document.activeElement), items.length);
      if (next === null) return;
      event.preventDefault();
      event.stopPropagation();
      items[next].focus({ focusVisible: true });
    };
    window.addEventListener('pointerdown', on_press, true);
    window.addEventListener('keydown', on_key, true);
    return () => {
      window.removeEventListener('pointerdown', on_press, true);
      window.removeEventListener('keydown', on_key, true);
      // After the frame's effects: a dialog an item opened has the focus by then.
      if (!pressed_outside) requestAnimationFrame(() => focus_lost() && return_focus(anchor));
    };
  }, [ref]);
}
