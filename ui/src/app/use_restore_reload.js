import { useEffect, useEffectEvent, useRef } from 'react';
import { reload_brand_colors } from '../shared/brand_colors.js';
import { use_on_data_restored } from '../shared/data_restore.js';
import { offer_undo } from '../shared/notices.js';
import { refresh_trash_count } from '../shared/trash_count.js';

// A backup restore replaced the database and the backed-up storage keys:
// everything the frame shows from them loads again in place. `browse` and
// `selection` are the icons' state, `sets` the installed set list.
export function use_restore_reload({ browse, selection, sets, reload_projects }) {
  const restored = useRef(false);
  use_on_data_restored(() => {
    // A set offered for undo belonged to the database that was replaced.
    offer_undo(null);
    reload_brand_colors();
    restored.current = true;
    browse.bump_refresh();
    selection.set_selected_icon(null);
    refresh_trash_count();
    reload_projects();
  });

  // The set shown before a restore may be missing from the restored data:
  // once the restored set list is in, such a set gives way to all icons.
  const drop_missing_set = useEffectEvent((list) => {
    const shown = browse.current_set;
    if (shown && !list.some((set) => set.prefix === shown)) {
      browse.set_current_set(null);
      browse.set_page(0);
    }
  });
  useEffect(() => {
    if (!restored.current) return;
    restored.current = false;
    drop_missing_set(sets);
  }, [sets]);
}
