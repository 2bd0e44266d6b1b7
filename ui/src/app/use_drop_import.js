import { useEffect, useState } from 'react';
import { UPDATED_EVENT } from '../features/illustrations/index.js';
import { show_error, show_toast } from '../shared/notices.js';
import { refresh_trash_count } from '../shared/trash_count.js';
import { drop_toast, import_dropped_paths } from './drop_import.js';
import { use_shell_listener } from './shell_listeners.js';

// Files dropped on the window: the overlay while they hover, then the import
// into the current mode. `show_mode_screen(mode?)` closes the trash and the
// projects; `browse` is the icons' browse state. Answers whether the overlay
// shows.
export function use_drop_import({ mode, language, show_mode_screen, browse }) {
  const [overlay_shown, set_overlay_shown] = useState(false);
  // Sent once the illustrations view is mounted, so a drop from the trash
  // still selects the new series.
  const [pending_series, set_pending_series] = useState(null);

  useEffect(() => {
    if (!pending_series) return;
    window.dispatchEvent(new CustomEvent(UPDATED_EVENT, { detail: pending_series }));
    set_pending_series(null);
  }, [pending_series]);

  const apply_drop = async (paths, drop_mode, drop_language) => {
    try {
      const outcome = await import_dropped_paths(paths, drop_mode, drop_language);
      if (outcome.error) {
        show_error(outcome.error);
        return;
      }
      if (outcome.kind === 'illustrations') {
        show_mode_screen();
        set_pending_series({ seriesId: outcome.series_id });
      } else {
        show_mode_screen('icons');
        browse.show_set(outcome.prefix);
        browse.bump_refresh();
        // A dropped folder named as a removed custom set brings it back.
        refresh_trash_count();
      }
      show_toast(drop_toast(outcome, drop_language));
    } catch (error) {
      show_error(String(error));
    }
  };

  // Registered again for every mode and language.
  use_shell_listener(async () => {
    const { getCurrentWebview } = await import('../shell/webview.js');
    return getCurrentWebview().onDragDropEvent(({ payload }) => {
      if (payload?.type === 'enter' || payload?.type === 'over') set_overlay_shown(true);
      else if (payload?.type === 'leave') set_overlay_shown(false);
      else if (payload?.type === 'drop') {
        set_overlay_shown(false);
        if (Array.isArray(payload.paths) && payload.paths.length > 0) apply_drop(payload.paths, mode, language);
      }
    });
  }, [mode, language]);

  return overlay_shown;
}
