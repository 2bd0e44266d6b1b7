import { useEffect, useEffectEvent, useRef } from 'react';
import { build_icon_svg } from '../../lib/svg/icon_svg.js';
import { begin_svg_drag_out, drag_click_suppressed } from '../../shared/drag_out.js';
import { copy_icon_svg, stroke_for } from '../../shared/icon_actions.js';
import { remember_chosen_icon } from '../../shared/icon_focus.js';
import { get_icon_prefs } from '../../shared/icon_prefs.js';
import { is_menu_key } from '../../shared/menu_key.js';
import { clamp_menu, ICON_MENU_HEIGHT } from './icons_logic.js';

// What the cards do with the pointer: drag out, select (or add to the batch
// with Cmd/Ctrl), the context menu (also from the context-menu key and
// Shift+F10), the quick copy, and the copy of a double click. A ref, stable
// for the memoised rows, holding this render's handlers. `selection` is the
// selected icon, `icon_menu` the icon context menu, `toggle_batch(icon)` adds
// to or takes from the batch.
export function use_card_actions({ selection, icon_menu, toggle_batch }) {
  // The card the first click of a double click chose. That click opens the
  // detail panel, which narrows the grid before the second click: the second
  // click may land on another card or on the panel, and the double click still
  // belongs to this card.
  const first_click = useRef(null);

  // Opened from the keyboard: at the card's right edge and vertical middle.
  const open_beside = (card, icon, from_key = false) => {
    const box = card.getBoundingClientRect();
    const at = clamp_menu(box.right, box.top + box.height / 2, window.innerWidth, window.innerHeight, ICON_MENU_HEIGHT);
    icon_menu.set_menu({ icon, opener: card, from_key, ...at });
  };

  const actions = useRef(null);
  actions.current = {
    mouse_down(event, icon) {
      begin_svg_drag_out(event, () => {
        const prefs = get_icon_prefs();
        const selected = selection.selected_icon;
        return { name: `${icon.library}-${icon.name}`, svg: build_icon_svg(icon, prefs.color, prefs.size, stroke_for(icon, selected)) };
      });
    },
    click(event, icon) {
      if (drag_click_suppressed()) return;
      if (event.detail === 1) first_click.current = icon;
      if (event.metaKey || event.ctrlKey) {
        toggle_batch(icon);
        return;
      }
      selection.set_selected_icon(icon);
      remember_chosen_icon(icon.id);
      if (event.detail === 0) {
        requestAnimationFrame(() => document.querySelector('[data-detail-collapse]')?.focus());
      }
    },
    context_menu(event, icon) {
      event.preventDefault();
      const card = event.currentTarget;
      // The key's own contextmenu event, after its keydown opened the menu.
      if (icon_menu.menu?.from_key && icon_menu.menu.opener === card) return;
      if (event.clientX === 0 && event.clientY === 0) open_beside(card, icon);
      else icon_menu.set_menu({ icon, opener: card, ...clamp_menu(event.clientX, event.clientY, window.innerWidth, window.innerHeight, ICON_MENU_HEIGHT) });
    },
    key_down(event, icon) {
      if (!is_menu_key(event)) return;
      event.preventDefault();
      open_beside(event.currentTarget, icon, true);
    },
    quick_copy(icon) {
      copy_icon_svg(icon, selection.selected_icon);
    },
  };

  // A double click copies the card its first click chose; its second click
  // does nothing else (it neither selects another card nor presses a button
  // of the panel). Seen on the window before any handler of the page.
  const copy_double_clicked = useEffectEvent((icon) => copy_icon_svg(icon, selection.selected_icon));
  useEffect(() => {
    const on_click = (event) => {
      if (event.detail === 1) first_click.current = null;
      else if (event.detail === 2 && first_click.current) {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    const on_double_click = (event) => {
      const icon = first_click.current;
      if (!icon) return;
      first_click.current = null;
      event.stopPropagation();
      copy_double_clicked(icon);
    };
    window.addEventListener('click', on_click, true);
    window.addEventListener('dblclick', on_double_click, true);
    return () => {
      window.removeEventListener('click', on_click, true);
      window.removeEventListener('dblclick', on_double_click, true);
    };
  }, []);

  return actions;
}
