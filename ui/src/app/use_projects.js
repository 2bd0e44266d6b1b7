import { useCallback, useEffect, useState } from 'react';
import { invoke_native, shell_present } from '../shared/invoke_native.js';
import { set_toast_project, show_error, show_toast } from '../shared/notices.js';

// The project list: loaded at start (a failure shows in the banner) and
// again on `reload_projects` (a failure keeps the old list until the next
// change).
export function use_projects() {
  const [projects, set_projects] = useState([]);

  useEffect(() => {
    if (!shell_present) return;
    (async () => {
      try {
        set_projects(await invoke_native('project_list'));
      } catch (error) {
        show_error(String(error));
      }
    })();
  }, []);

  const reload_projects = useCallback(async () => {
    try {
      set_projects(await invoke_native('project_list'));
    } catch {
      // the old list stays until the next change
    }
  }, []);

  return { projects, set_projects, reload_projects };
}

// The add-to-project dialog: its targets while it is open. `clear_batch`
// empties the icons' batch once several assets went in; `open_projects`
// shows the projects workspace.
export function use_add_to_project({ clear_batch, open_projects }) {
  const [targets, set_targets] = useState(null);

  const open = useCallback((next) => set_targets(next), []);
  const close = () => set_targets(null);

  const added = (project_id, count) => {
    set_targets(null);
    if (count > 1) clear_batch();
    set_toast_project(project_id);
    show_toast(count > 1 ? `已将 ${count} 个素材加入项目` : '已加入项目素材夹');
  };

  const go_to_projects = () => {
    set_targets(null);
    open_projects();
  };

  return { targets, open, close, added, go_to_projects };
}
