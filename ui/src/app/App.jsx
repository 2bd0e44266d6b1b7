import { useCallback, useEffect, useEffectEvent, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { CatalogDialog, RenameLibraryDialog, use_icon_set_actions } from '../features/catalog/index.js';
import { IconDetailPanel } from '../features/detail/index.js';
import { IconsSidebar, IconsView, use_icons_state } from '../features/icons/index.js';
import { IllustrationsView } from '../features/illustrations/index.js';
import { AddToProjectDialog, ProjectBrowseContext, ProjectsView } from '../features/projects/index.js';
import { SettingsDialog, use_settings_actions } from '../features/settings/index.js';
import { TrashView } from '../features/trash/index.js';
import { reload_brand_colors } from '../shared/brand_colors.js';
import CollectionTabs from '../shared/CollectionTabs.jsx';
import { use_on_data_restored } from '../shared/data_restore.js';
import ErrorBanner from '../shared/ErrorBanner.jsx';
import { use_focus_keeper } from '../shared/focus_return.js';
import { request_icon_search_focus } from '../shared/icon_focus.js';
import { invoke_native, shell_present } from '../shared/invoke_native.js';
import { use_language } from '../shared/language.js';
import {
  clear_toast,
  offer_undo,
  set_toast_project,
  show_error,
  show_toast,
  toast_duration,
  use_notices,
  use_workspace_error_place,
} from '../shared/notices.js';
import { read_stored, storage_keys, write_stored } from '../shared/storage_keys.js';
import { apply_resolved_theme, next_theme, resolve_theme } from '../shared/theme.js';
import { announce_trash_changed, refresh_trash_count, use_trash_count } from '../shared/trash_count.js';
import DropOverlay from './DropOverlay.jsx';
import { drop_toast, import_dropped_paths } from './drop_import.js';
import { use_shell_listener } from './shell_listeners.js';
import Toast from './Toast.jsx';
import TitleBar from './TitleBar.jsx';
import { use_icon_browse } from './use_icon_browse.js';
import { use_page_keys } from './use_page_keys.js';
import WorkspaceRail from './WorkspaceRail.jsx';

export const APP_UPDATE_CHECK_DELAY_MS = 2500;
// The set sidebar waits for the grid's first rows at most this long after
// the first commit (a search held up by a busy database, say).
export const SIDEBAR_WAIT_MS = 1000;

export default function App() {
  const [language] = use_language();
  const [theme, set_theme] = useState(() => read_stored(storage_keys.theme));
  const [sidebar_shown, set_sidebar_shown] = useState(true);
  const [pinned, set_pinned] = useState(false);
  const [mode, set_mode] = useState('icons');
  const [projects_open, set_projects_open] = useState(false);
  const [trash_open, set_trash_open] = useState(false);
  const [open_project_id, set_open_project_id] = useState(null);
  const [browse_project_id, set_browse_project_id] = useState(null);
  const [projects, set_projects] = useState([]);
  // Targets of the add-to-project dialog while it is open.
  const [add_targets, set_add_targets] = useState(null);
  const [app_update, set_app_update] = useState(null);
  const [drop_overlay_shown, set_drop_overlay_shown] = useState(false);
  const [shortcut_preset, set_shortcut_preset] = useState('alt+space');
  const [settings_open, set_settings_open] = useState(false);
  // The set whose name the rename dialog edits, with the label shown for it.
  const [rename_target, set_rename_target] = useState(null);
  // Where the user was in the illustrations (series, query, scene, favourites
  // only, page, columns), kept while the page lives; emptied when the user
  // starts picking assets for a project from another mode.
  const illustration_browse = useRef(null);
  // Sent once the illustrations view is mounted, so a drop from the trash
  // still selects the new series.
  const [pending_series, set_pending_series] = useState(null);
  const trash_count = use_trash_count();
  const notices = use_notices();
  const { toast, undo_set, toast_project } = notices;
  const browse = use_icon_browse();
  const workspace_place = trash_open ? 'trash' : projects_open ? 'projects' : mode;
  use_workspace_error_place(workspace_place);

  // The page benchmark reads this mark: the frame is in the DOM, and the
  // animation frame that follows is the one that paints it.
  useLayoutEffect(() => {
    requestAnimationFrame(() => performance.mark('kemrit-frame-painted'));
  }, []);

  // Theme: stored, resolved onto <html data-theme> before the first paint (no
  // light flash for a dark choice); "system" follows the system's preference
  // while it is chosen.
  useLayoutEffect(() => {
    write_stored(storage_keys.theme, theme);
    const media = window.matchMedia?.('(prefers-color-scheme: dark)');
    const apply = () => apply_resolved_theme(resolve_theme(theme, Boolean(media?.matches)));
    apply();
    if (theme !== 'system' || !media) return undefined;
    media.addEventListener('change', apply);
    return () => media.removeEventListener('change', apply);
  }, [theme]);

  // Start-up calls of the frame.
  useEffect(() => {
    write_stored(storage_keys.view, 'grid');
    if (!shell_present) return undefined;
    (async () => {
      try {
        set_shortcut_preset(await invoke_native('get_global_shortcut'));
      } catch {
        // the default stays shown
      }
    })();
    (async () => {
      try {
        set_projects(await invoke_native('project_list'));
      } catch (error) {
        show_error(String(error));
      }
    })();
    refresh_trash_count();
    const timer = setTimeout(async () => {
      try {
        set_app_update(await invoke_native('check_app_update'));
      } catch {
        // a background check fails silently
      }
    }, APP_UPDATE_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  // Toast: 8 s with an undo or after adding one asset to a project, else 3 s.
  useEffect(() => {
    if (!toast) return undefined;
    const timer = setTimeout(clear_toast, toast_duration({ toast, undo_set, toast_project }));
    return () => clearTimeout(timer);
  }, [toast, undo_set, toast_project]);

  useEffect(() => {
    if (!pending_series) return;
    window.dispatchEvent(new CustomEvent('kemrit-illustrations-updated', { detail: pending_series }));
    set_pending_series(null);
  }, [pending_series]);

  // After the frame's own start-up calls: the set list and the first search.
  const icons = use_icons_state(browse);

  // The first commit holds the frame and the icons view; the grid's first
  // rows are the next thing on the screen. The rest of the workspace (the set
  // sidebar with its logos) mounts once they are painted, or once it is clear
  // that there are none to wait for.
  const [workspace_ready, set_workspace_ready] = useState(false);
  const first_rows_painted = useCallback(() => set_workspace_ready(true), []);
  const nothing_to_wait_for =
    !shell_present || mode !== 'icons' || projects_open || trash_open || (icons.first_settled && icons.result.items.length === 0);
  useEffect(() => {
    if (workspace_ready || !nothing_to_wait_for) return undefined;
    const frame = requestAnimationFrame(() => set_workspace_ready(true));
    return () => cancelAnimationFrame(frame);
  }, [workspace_ready, nothing_to_wait_for]);
  useEffect(() => {
    const timer = setTimeout(() => set_workspace_ready(true), SIDEBAR_WAIT_MS);
    return () => clearTimeout(timer);
  }, []);

  const clear_selection = useCallback(() => browse.set_selected_icon(null), [browse]);
  const clear_icon_context = useCallback(() => {
    browse.set_selected_icon(null);
    browse.set_set_menu(null);
  }, [browse]);

  const choose_mode = (next) => {
    if (next === mode && !projects_open && !trash_open) return;
    set_projects_open(false);
    set_trash_open(false);
    set_open_project_id(null);
    set_mode(next);
    set_actions.close_catalog();
    clear_icon_context();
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
      browse.set_selected_icon(null);
      clear_toast();
    },
    [browse],
  );

  const leave_projects = useCallback(() => {
    set_projects_open(false);
    set_open_project_id(null);
  }, []);

  const close_project = useCallback(() => set_open_project_id(null), []);

  // The collection tabs' other tab: the favourites of the current mode.
  const show_favorites = () => {
    leave_projects();
    if (mode === 'icons') browse.show_mode({ favorites: true });
  };

  const open_add_to_project = useCallback((targets) => set_add_targets(targets), []);

  const assets_added = (project_id, count) => {
    set_add_targets(null);
    if (count > 1) icons.clear_batch();
    set_toast_project(project_id);
    show_toast(count > 1 ? `已将 ${count} 个素材加入项目` : '已加入项目素材夹');
  };

  const open_projects_from_dialog = () => {
    set_add_targets(null);
    open_projects();
  };

  const set_actions = use_icon_set_actions({ sets: icons.sets, browse, leave_projects });
  const catalog_open = set_actions.catalog !== null;
  const close_settings = useCallback(() => set_settings_open(false), []);
  const settings_actions = use_settings_actions({ set_app_update, set_shortcut_preset, close_settings });

  // A backup restore replaced the database and the backed-up storage keys:
  // everything shown from them loads again in place.
  const restored = useRef(false);
  use_on_data_restored(() => {
    // A set offered for undo belonged to the database that was replaced.
    offer_undo(null);
    reload_brand_colors();
    restored.current = true;
    browse.bump_refresh();
    browse.set_selected_icon(null);
    refresh_trash_count();
    (async () => {
      try {
        set_projects(await invoke_native('project_list'));
      } catch {
        // the old list stays until the next change
      }
    })();
  });

  // The set shown before a restore may be missing from the restored data:
  // once the restored set list is in, such a set gives way to all icons.
  const drop_missing_set = useEffectEvent((sets) => {
    const shown = browse.current_set;
    if (shown && !sets.some((set) => set.prefix === shown)) {
      browse.set_current_set(null);
      browse.set_page(0);
    }
  });
  useEffect(() => {
    if (!restored.current) return;
    restored.current = false;
    drop_missing_set(icons.sets);
  }, [icons.sets]);

  const browse_for_project = (next_mode) => {
    if (next_mode === 'illustrations' && mode !== 'illustrations') illustration_browse.current = null;
    set_browse_project_id(open_project_id);
    leave_projects();
    browse.show_set(null);
    browse.set_selected_icon(null);
    browse.set_typed_query('');
    browse.set_style_filter('all');
    set_mode(next_mode);
  };

  const toggle_pin = async () => {
    if (!shell_present) {
      set_pinned((on) => !on);
      return;
    }
    try {
      const now = Boolean(await invoke_native('set_always_on_top', { pinned: !pinned }));
      set_pinned(now);
      show_toast(now ? '已开启窗口置顶（拖入 Figma 不遮挡）' : '已取消窗口置顶');
    } catch (error) {
      show_error(String(error));
    }
  };

  const undo_removal = async () => {
    const library = notices.undo_set;
    if (!library) return;
    try {
      await invoke_native('restore_library', { prefix: library.prefix });
      browse.bump_refresh();
      offer_undo(null);
      show_toast('图标库已恢复');
      refresh_trash_count();
      announce_trash_changed();
    } catch (error) {
      show_error(String(error));
    }
  };

  const apply_drop = async (paths, drop_mode, drop_language) => {
    try {
      const outcome = await import_dropped_paths(paths, drop_mode, drop_language);
      if (outcome.error) {
        show_error(outcome.error);
        return;
      }
      set_trash_open(false);
      set_projects_open(false);
      if (outcome.kind === 'illustrations') {
        set_pending_series({ seriesId: outcome.series_id });
      } else {
        set_mode('icons');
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

  // Files dropped on the window; registered again for every mode and language.
  use_shell_listener(async () => {
    const { getCurrentWebview } = await import('../shell/webview.js');
    return getCurrentWebview().onDragDropEvent(({ payload }) => {
      if (payload?.type === 'enter' || payload?.type === 'over') set_drop_overlay_shown(true);
      else if (payload?.type === 'leave') set_drop_overlay_shown(false);
      else if (payload?.type === 'drop') {
        set_drop_overlay_shown(false);
        if (Array.isArray(payload.paths) && payload.paths.length > 0) apply_drop(payload.paths, mode, language);
      }
    });
  }, [mode, language]);

  // The global shortcut brought the window forward: back to the icon search.
  use_shell_listener(async () => {
    const { listen } = await import('../shell/event.js');
    return listen('focus-search', () => {
      set_projects_open(false);
      set_trash_open(false);
      set_mode('icons');
      request_icon_search_focus();
    });
  }, []);

  use_focus_keeper();
  use_page_keys({
    mode,
    catalog_open,
    settings_open,
    selected_icon: browse.selected_icon,
    close_dialogs: () => {
      set_actions.close_catalog();
      set_settings_open(false);
    },
    clear_selection,
  });

  // The bar of the project the user picks assets for, while it still exists.
  const browse_project = projects.find((project) => project.id === browse_project_id);
  const project_browse_bar = useMemo(
    () =>
      browse_project ? (
        <ProjectBrowseContext project={browse_project} open={() => open_project(browse_project.id)} dismiss={() => set_browse_project_id(null)} />
      ) : null,
    [browse_project, open_project],
  );

  const icon_updates = icons.sets.filter((set) => set_actions.set_status[set.prefix] === 'available').length;
  const open_rename = (set, label) => set_rename_target({ set, label });
  const dialog_open = catalog_open || settings_open;

  const icons_view_shown = workspace_place === 'icons';
  // The projects workspace inside either mode; the illustrations view gives
  // its own favourites, browse step and tabs.
  const project_screens = (favorites, browse_for, tabs) => (
    <ProjectsView
      projects={projects}
      set_projects={set_projects}
      open_project_id={open_project_id}
      open_project={open_project}
      close_project={close_project}
      browse_for_project={browse_for}
      show_favorites={favorites}
      tabs={tabs}
    />
  );

  let workspace;
  if (trash_open) {
    // The trash keeps its own sidebar beside its main column.
    workspace = <TrashView language={language} on_restored_set={browse.bump_refresh} on_trash_changed={refresh_trash_count} on_notice={show_toast} />;
  } else if (mode === 'icons') {
    workspace = (
      <>
        <aside className="library-sidebar">
          {workspace_ready && (
            <IconsSidebar
              language={language}
              browse={browse}
              icons={icons}
              library_updates={set_actions.set_status}
              leave_projects={leave_projects}
              open_catalog={set_actions.open_catalog}
              open_rename={open_rename}
            />
          )}
        </aside>
        <div className="workspace">
          {projects_open ? (
            project_screens(show_favorites, browse_for_project)
          ) : (
            <IconsView
              language={language}
              browse={browse}
              icons={icons}
              set_actions={set_actions}
              add_to_project={open_add_to_project}
              show_projects={open_projects}
              dialog_open={dialog_open}
              on_first_painted={first_rows_painted}
            />
          )}
          {icons_view_shown && browse.selected_icon && (
            <IconDetailPanel
              key={browse.selected_icon.id}
              language={language}
              browse={browse}
              add_to_project={open_add_to_project}
              project_context={project_browse_bar}
            />
          )}
        </div>
      </>
    );
  } else {
    // The illustrations view keeps its own sidebar, and shows the project
    // screens in its main column.
    const render_projects = (show_favorites, browse_for) =>
      project_screens(show_favorites, browse_for, <CollectionTabs projects showFavorites={show_favorites} showProjects={() => {}} />);
    workspace = (
      <IllustrationsView
        language={language}
        browse_state={illustration_browse}
        leave_projects={leave_projects}
        add_to_project={open_add_to_project}
        show_projects={open_projects}
        browse={browse_for_project}
        project_context={project_browse_bar}
        dialog_open={dialog_open}
        render_projects={projects_open ? render_projects : undefined}
        on_trash_changed={refresh_trash_count}
      />
    );
  }

  return (
    <div className={`app-root${sidebar_shown ? '' : ' library-sidebar-hidden'}`} data-mode={mode} data-workspace={workspace_ready ? 'ready' : 'pending'}>
      <TitleBar
        language={language}
        sidebar_shown={sidebar_shown}
        toggle_sidebar={() => set_sidebar_shown((shown) => !shown)}
        pinned={pinned}
        toggle_pin={toggle_pin}
      />
      <WorkspaceRail
        language={language}
        mode={mode}
        projects_open={projects_open}
        trash_open={trash_open}
        choose_mode={choose_mode}
        open_projects={open_projects}
        open_trash={open_trash}
        open_settings={() => set_settings_open(true)}
        icon_updates={icon_updates}
        trash_count={trash_count}
        app_update={app_update}
        theme={theme}
        cycle_theme={() => set_theme(next_theme)}
      />
      {workspace}
      {workspace_place !== 'icons' && <ErrorBanner place={workspace_place} className="frame-banner" />}
      <Toast
        toast={notices.toast}
        toast_project={notices.toast_project}
        undo_set={notices.undo_set}
        projects={projects}
        open_project={open_project}
        undo={undo_removal}
      />
      {drop_overlay_shown && <DropOverlay language={language} mode={mode} />}
      {add_targets && (
        <AddToProjectDialog
          targets={add_targets}
          projects={projects}
          preferredProjectId={browse_project_id}
          close={() => set_add_targets(null)}
          added={assets_added}
          openProjects={open_projects_from_dialog}
        />
      )}
      {catalog_open && <CatalogDialog language={language} sets={icons.sets} actions={set_actions} />}
      {settings_open && (
        <SettingsDialog language={language} app_update={app_update} actions={settings_actions} shortcut_preset={shortcut_preset} close={close_settings} />
      )}
      {rename_target && (
        <RenameLibraryDialog language={language} target={rename_target} close={() => set_rename_target(null)} done={browse.bump_refresh} />
      )}
    </div>
  );
}
