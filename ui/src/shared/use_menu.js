import { useEffect, useEffectEvent } from 'react';

// A context menu: focuses its first item, closes on a press outside it or
// Escape (which goes no further), and gives the focus back to where it was
// opened.
export function use_menu(ref, close, return_focus) {
  const close_now = useEffectEvent(() => close());
  const give_focus_back = useEffectEvent(() => return_focus?.()?.focus?.());
  // Once per menu: a later render must not move the focus back to the top.
  useEffect(() => {
    const menu = ref.current;
    menu?.querySelector('[role="menuitem"]:not(:disabled)')?.focus();
    const on_press = (event) => {
      if (!menu?.contains(event.target)) close_now();
    };
    const on_key = (event) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      close_now();
      give_focus_back();
    };
    window.addEventListener('pointerdown', on_press, true);
    window.addEventListener('keydown', on_key, true);
    return () => {
      window.removeEventListener('pointerdown', on_press, true);
      window.removeEventListener('keydown', on_key, true);
    };
  }, [ref]);
}
