import { useRef } from 'react';
import { PencilGlyph, TrashGlyph } from '../../shared/glyphs.jsx';
import { invoke_native } from '../../shared/invoke_native.js';
import { pick, translate } from '../../shared/language.js';
import { featured_label } from '../../shared/LibraryLogo.jsx';
import { offer_undo, show_error, show_toast } from '../../shared/notices.js';
import { refresh_trash_count } from '../../shared/trash_count.js';
import { use_menu } from '../../shared/use_menu.js';

// A set's context menu in the sidebar: rename, or move the set to the trash
// with an undo offered by the toast. `browse` and `selection` are the icons
// workspace's state, which a removal changes; `entry_of(prefix)` finds the
// entry the focus goes back to.
export default function SetMenu({ language, browse, selection, close, open_rename, menu, entry_of }) {
  const ref = useRef(null);
  const { set } = menu;
  use_menu(ref, close, entry_of(set.prefix));
  const label = featured_label(set.prefix) ?? set.name;

  const remove = async () => {
    close();
    try {
      await invoke_native('remove_library', { prefix: set.prefix });
    } catch (error) {
      show_error(String(error));
      return;
    }
    if (browse.current_set === set.prefix) browse.set_current_set(null);
    if (selection.selected_icon?.library === set.prefix) selection.set_selected_icon(null);
    browse.set_page(0);
    browse.bump_refresh();
    offer_undo(set);
    show_toast(`已移入回收站「${set.name}」`);
    refresh_trash_count();
  };

  return (
    <div ref={ref} className="context-menu" role="menu" aria-label={label} style={{ left: menu.x, top: menu.y }}>
      <button
        type="button"
        role="menuitem"
        disabled={!open_rename}
        onClick={() => {
          close();
          open_rename?.(set, label);
        }}
      >
        <PencilGlyph size={15} />
        {translate(language, '重命名')}
      </button>
      <button type="button" role="menuitem" className="is-danger" onClick={remove}>
        <TrashGlyph size={15} />
        {pick(language, '删除图标库', 'Remove Library')}
      </button>
    </div>
  );
}
