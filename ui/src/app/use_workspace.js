import { useCallback, useState } from 'react';
import { request_icon_search_focus } from '../shared/icon_focus.js';
import { clear_toast } from '../shared/notices.js';
import { use_shell_listener } from './shell_listeners.js';

// Which workspace shows below the title bar and the rail: the mode's screen,
// the projects inside it, or the trash; with the project whose page is open
// and the project the user is picking assets for. Leaving the icons grid's
// screen drops its selected icon (`set_selected_icon`) and its set menu
// (`set_sidebar_menu`); both are state setters, stable.
export function use_workspace({ set_selected_icon, set_sidebar_menu }) {
  const [mode, set_mode] = useState('icons');
  const [projects_open, set_projects_open] = useState(false);
  const [trash_open, set_trash_open] = useState(false);
  const [open_project_id, set_open_project_id] = useState(null);
  const [browse_project_id, set_browse_project_id] = useState(null);

  const clear_icon_context = () => {
    set_selected_icon(null);
    set_sidebar_menu(null);
  };

  // False when that mode's screen is already shown.
  const choose_mode = (next) => {
    if (next === mode && !projects_open && !trash_open) return false;
    set_projects_open(false);
    set_trash_open(false);
    set_open_project_id(null);
    set_mode(next);
    clear_icon_context();
    return true;
  };

  const open_projects = () => {
    set_trash_open(false);
    set_projects_open(true);
    clear_icon_context();
  };

  const open_trash = () => {
    set_trash_open(true);
    set_projects_open(false);
    clear_icon_context();
  };

  const open_project = useCallback(
    (id) => {
      set_projects_open(true);
      set_open_project_id(id);
      set_selected_icon(null);
      clear_toast();
    },
    [set_selected_icon],
  );

  const leave_projects = useCallback(() => {
    set_projects_open(false);
    set_open_project_id(null);
  }, []);

  const close_project = useCallback(() => set_open_project_id(null), []);

  // Back to a mode's own screen (a drop, the global shortcut); the mode
  // stays when none is given.
  const show_mode_screen = useCallback((next) => {
    set_trash_open(false);
    set_projects_open(false);
    if (next) set_mode(next);
  }, []);

  // The project page's "pick assets" step: the open project becomes the one
  // assets are picked for, and the mode's screen shows.
  const pick_assets_for_open_project = (next_mode) => {
    set_browse_project_id(open_project_id);
    leave_projects();
    set_mode(next_mode);
  };

  const dismiss_browse_project = useCallback(() => set_browse_project_id(null), []);

  // The global shortcut brought the window forward: back to the icon search.
  use_shell_listener(async () => {
    const { listen } = await import('../shell/event.js');
    return listen('focus-search', () => {
      show_mode_screen('icons');
      request_icon_search_focus();
    });
  }, []);

  return {
    mode,
    projects_open,
    trash_open,
    open_project_id,
    browse_project_id,
    place: trash_open ? 'trash' : projects_open ? 'projects' : mode,
    choose_mode,
    open_projects,
    open_trash,
    open_project,
    leave_projects,
    close_project,
    show_mode_screen,
    pick_assets_for_open_project,
    dismiss_browse_project,
  };
}
