import { useEffect, useEffectEvent, useRef } from 'react';
import { anchor_of_focus, focus_lost, focusable_elements, return_focus } from './focus_return.js';

// What a trapped dialog makes inert behind it.
const BACKGROUND = 'header.titlebar, .library-sidebar, main';

// Keeps the focus inside the element of `ref` while `active`: the page behind
// it is inert, Tab and Shift+Tab wrap around, and on release the element that
// had the focus before gets it back (when it is gone, its neighbour in its list
// or its view's home; for a dialog opened from a menu, the menu's opener).
// `initial_focus(container)` picks the element focused first (default: the
// first enabled control).
export function use_focus_trap(ref, active, initial_focus) {
  const first_of = useEffectEvent((container) => (initial_focus ? initial_focus(container) : focusable_elements(container)[0]));
  // Taken while rendering: children with autoFocus take the focus during the
  // commit, before any effect could see who had it.
  const before = useRef(null);
  const was_active = useRef(false);
  if (active && !was_active.current) before.current = anchor_of_focus();
  was_active.current = active;

  useEffect(() => {
    const container = ref.current;
    if (!active || !container) return undefined;
    const restore_to = before.current;
    const made_inert = [];
    for (const element of document.querySelectorAll(BACKGROUND)) {
      if (element.contains(container) || element.hasAttribute('inert')) continue;
      element.toggleAttribute('inert', true);
      made_inert.push(element);
    }
    const first = first_of(container);
    (first ?? container).focus?.();

    const on_key = (event) => {
      if (event.key !== 'Tab' || event.defaultPrevented) return;
      const list = focusable_elements(container);
      if (list.length === 0) {
        event.preventDefault();
        return;
      }
      const head = list[0];
      const tail = list[list.length - 1];
      const at = document.activeElement;
      if (!container.contains(at)) {
        event.preventDefault();
        (event.shiftKey ? tail : head).focus();
      } else if (event.shiftKey && at === head) {
        event.preventDefault();
        tail.focus();
      } else if (!event.shiftKey && at === tail) {
        event.preventDefault();
        head.focus();
      }
    };
    document.addEventListener('keydown', on_key);
    return () => {
      document.removeEventListener('keydown', on_key);
      for (const element of made_inert) element.removeAttribute('inert');
      // Unless the focus went on elsewhere (a dialog under this one, closing
      // with it, gave it to its own opener first).
      const stayed = focus_lost() || container.contains(document.activeElement);
      if (restore_to && stayed && !container.contains(restore_to.element)) return_focus(restore_to);
    };
  }, [ref, active]);
}
