import { useEffect } from 'react';
import { invoke_native } from '../shared/invoke_native.js';
import { clear_toast, offer_undo, show_error, show_toast, toast_duration, use_notices } from '../shared/notices.js';
import { announce_trash_changed, refresh_trash_count } from '../shared/trash_count.js';

// The toast: its timer and its undo of a set just moved to the trash.
// `bump_refresh` loads the set list and the results again.
export function use_toast(bump_refresh) {
  const { toast, undo_set, toast_project } = use_notices();

  // 8 s with an undo or after adding one asset to a project, else 3 s.
  useEffect(() => {
    if (!toast) return undefined;
    const timer = setTimeout(clear_toast, toast_duration({ toast, undo_set, toast_project }));
    return () => clearTimeout(timer);
  }, [toast, undo_set, toast_project]);

  const undo = async () => {
    if (!undo_set) return;
    try {
      await invoke_native('restore_library', { prefix: undo_set.prefix });
      bump_refresh();
      offer_undo(null);
      show_toast('图标库已恢复');
      refresh_trash_count();
      announce_trash_changed();
    } catch (error) {
      show_error(String(error));
    }
  };

  return { toast, undo_set, toast_project, undo };
}
