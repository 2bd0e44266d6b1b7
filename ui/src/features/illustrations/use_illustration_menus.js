import { useRef, useState } from 'react';
import { series_hide_id } from '../../lib/svg/series.js';
import { invoke_native } from '../../shared/invoke_native.js';
import { translate } from '../../shared/language.js';
import { storage_keys, write_stored } from '../../shared/storage_keys.js';
import { menu_position, renamed, shown_title } from './illustrations_logic.js';

// The menus of the series and the cards, and what they open: the question
// before a series or a drawing goes to the trash, and the rename of a series.
export function use_illustration_menus({ language, place, data, names, set_selected, notify, on_trash_changed }) {
  const english = language === 'en';
  const { renames, set_renames } = names;
  const [menu, set_menu] = useState(null);
  const [confirm, set_confirm] = useState(null);
  const [renaming, set_renaming] = useState(null);
  const keyboard_menu_at = useRef(0);

  // `opener`: the element the menu belongs to and gives the focus back to.
  function open_menu(event, target, from_keyboard = false, opener = event.currentTarget) {
    event.preventDefault();
    // The context-menu key also sends a contextmenu event: one menu.
    if (!from_keyboard && performance.now() - keyboard_menu_at.current < 400) return;
    let x = event.clientX;
    let y = event.clientY;
    if (from_keyboard || (x === 0 && y === 0) || x === undefined) {
      const box = opener.getBoundingClientRect();
      x = box.left;
      y = box.bottom;
      if (from_keyboard) keyboard_menu_at.current = performance.now();
    }
    set_menu({ target, opener, ...menu_position(x, y, window.innerWidth, window.innerHeight) });
  }

  const name_of_target = (target) => (target.kind === 'series' ? translate(language, target.series.shown_name) : shown_title(target.item, language));

  // The dialog gives the focus back to the menu's opener, or to its
  // neighbour once a removal took it away.
  const close_confirm = () => set_confirm(null);

  const remove = async (target) => {
    if (target.kind === 'series') {
      const { id } = target.series;
      await invoke_native('remove_illustration', { id: series_hide_id(id) });
      data.set_hidden((set) => new Set(set).add(series_hide_id(id)));
      set_selected((chosen) => (chosen?.library === id ? null : chosen));
      if (place.series === id) {
        place.set_series(null);
        place.set_query('');
        place.set_scene(null);
        place.set_page(0);
      }
      const name = name_of_target(target);
      notify(english ? `Moved "${name}" to Trash` : `已移入回收站「${name}」`);
    } else {
      const { id } = target.item;
      await invoke_native('remove_illustration', { id });
      if (id.startsWith('imported/')) {
        data.set_catalog((current) => ({ ...current, items: current.items.filter((item) => item.id !== id) }));
        data.set_favorites((set) => {
          const next = new Set(set);
          next.delete(id);
          return next;
        });
      } else {
        data.set_hidden((set) => new Set(set).add(id));
      }
      set_selected((chosen) => (chosen?.id === id ? null : chosen));
      notify(english ? 'Moved to Trash' : '已移入回收站');
    }
    on_trash_changed();
    close_confirm();
  };

  const save_rename = (name) => {
    const next = renamed(renames, renaming, name);
    set_renames(next);
    write_stored(storage_keys.illustration_library_names, next);
    notify(`已重命名为「${name}」`);
    set_renaming(null);
  };

  return {
    menu,
    close_menu: () => set_menu(null),
    open_menu,
    confirm,
    ask_removal: (target) => set_confirm({ target }),
    close_confirm,
    name_of_target,
    remove,
    renaming,
    open_rename: set_renaming,
    close_rename: () => set_renaming(null),
    save_rename,
  };
}
