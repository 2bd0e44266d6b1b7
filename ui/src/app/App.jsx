import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { CatalogDialog, RenameLibraryDialog, use_icon_set_actions } from '../features/catalog/index.js';
import { IconDetailPanel } from '../features/detail/index.js';
import { IconsSidebar, IconsView, use_icons_state } from '../features/icons/index.js';
import { IllustrationsView } from '../features/illustrations/index.js';
import { AddToProjectDialog, ProjectBrowseContext, ProjectsView } from '../features/projects/index.js';
import { SettingsDialog } from '../features/settings/index.js';
import { TrashView } from '../features/trash/index.js';
import CollectionTabs from '../shared/CollectionTabs.jsx';
import ErrorBanner from '../shared/ErrorBanner.jsx';
import { use_focus_keeper } from '../shared/focus_return.js';
import { shell_present } from '../shared/invoke_native.js';
import { use_language } from '../shared/language.js';
import { show_toast, use_workspace_error_place } from '../shared/notices.js';
import { storage_keys, write_stored } from '../shared/storage_keys.js';
import { refresh_trash_count, use_trash_count } from '../shared/trash_count.js';
import DropOverlay from './DropOverlay.jsx';
import Toast from './Toast.jsx';
import TitleBar from './TitleBar.jsx';
import { use_drop_import } from './use_drop_import.js';
import { use_pin, use_settings, use_theme_choice } from './use_frame_state.js';
import { use_icon_browse } from './use_icon_browse.js';
import { use_page_keys } from './use_page_keys.js';
import { use_add_to_project, use_projects } from './use_projects.js';
import { use_restore_reload } from './use_restore_reload.js';
import { use_toast } from './use_toast.js';
import { use_workspace } from './use_workspace.js';
import { use_workspace_ready } from './use_workspace_ready.js';
import WorkspaceRail from './WorkspaceRail.jsx';

export default function App() {
  const [language] = use_language();
  const [sidebar_shown, set_sidebar_shown] = useState(true);
  const [pinned, toggle_pin] = use_pin();
  // The set whose name the rename dialog edits, with the label shown for it.
  const [rename_target, set_rename_target] = useState(null);
  // Where the user was in the illustrations (series, query, scene, favourites
  // only, page, columns), kept while the page lives; emptied when the user
  // starts picking assets for a project from another mode.
  const illustration_place_ref = useRef(null);
  const trash_count = use_trash_count();
  const { browse, selection, sidebar_menu } = use_icon_browse();
  const { set_selected_icon } = selection;
  const workspace = use_workspace({ set_selected_icon, set_sidebar_menu: sidebar_menu.set_menu });
  const { mode, projects_open, trash_open, open_project_id, open_project, open_projects, leave_projects, close_project } = workspace;
  use_workspace_error_place(workspace.place);

  // The page benchmark reads this mark: the frame is in the DOM, and the
  // animation frame that follows is the one that paints it.
  useLayoutEffect(() => {
    requestAnimationFrame(() => performance.mark('kemrit-frame-painted'));
  }, []);
  const [theme, cycle_theme] = use_theme_choice();

  // Start-up calls of the frame, in this order: the shortcut, the project
  // list, the trash count.
  const settings = use_settings();
  const { projects, set_projects, reload_projects } = use_projects();
  useEffect(() => {
    write_stored(storage_keys.view, 'grid');
    if (shell_present) refresh_trash_count();
  }, []);
  const toast = use_toast(browse.bump_refresh);
  const drop_overlay_shown = use_drop_import({ mode, language, show_mode_screen: workspace.show_mode_screen, browse });

  // After the frame's own start-up calls: the set list and the first search.
  const icons = use_icons_state(browse, selection.selected_icon);
  const [workspace_ready, first_rows_painted] = use_workspace_ready(
    !shell_present || workspace.place !== 'icons' || (icons.search.first_settled && icons.search.result.items.length === 0),
  );

  const choose_mode = (next) => {
    if (workspace.choose_mode(next)) set_actions.catalog.close_catalog();
  };
  // The collection tabs' other tab: the favourites of the current mode.
  const show_favorites = () => {
    leave_projects();
    if (mode === 'icons') browse.show_mode({ favorites: true });
  };
  const browse_for_project = (next_mode) => {
    if (next_mode === 'illustrations' && mode !== 'illustrations') illustration_place_ref.current = null;
    workspace.pick_assets_for_open_project(next_mode);
    browse.show_set(null);
    set_selected_icon(null);
    browse.set_typed_query('');
    browse.set_style_filter('all');
  };

  const add_to_project = use_add_to_project({ clear_batch: icons.batch.clear, open_projects });
  const set_actions = use_icon_set_actions({ sets: icons.sets, browse, leave_projects });
  const catalog_open = set_actions.catalog.entries !== null;
  const dialog_open = catalog_open || settings.open;
  use_restore_reload({ browse, selection, sets: icons.sets, reload_projects });

  use_focus_keeper();
  use_page_keys({
    mode,
    catalog_open,
    settings_open: settings.open,
    selected_icon: selection.selected_icon,
    close_dialogs: () => {
      set_actions.catalog.close_catalog();
      settings.close_settings();
    },
    clear_selection: () => set_selected_icon(null),
  });

  // The bar of the project the user picks assets for, while it still exists.
  const browse_project = projects.find((project) => project.id === workspace.browse_project_id);
  const { dismiss_browse_project } = workspace;
  const project_browse_bar = useMemo(
    () =>
      browse_project ? <ProjectBrowseContext project={browse_project} open={() => open_project(browse_project.id)} dismiss={dismiss_browse_project} /> : null,
    [browse_project, open_project, dismiss_browse_project],
  );

  const icon_updates = icons.sets.filter((set) => set_actions.updates.set_status[set.prefix] === 'available').length;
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

  let shown;
  if (trash_open) {
    // The trash keeps its own sidebar beside its main column.
    shown = <TrashView language={language} on_restored_set={browse.bump_refresh} on_trash_changed={refresh_trash_count} on_notice={show_toast} />;
  } else if (mode === 'icons') {
    shown = (
      <>
        <aside className="library-sidebar">
          {workspace_ready && (
            <IconsSidebar
              language={language}
              browse={browse}
              selection={selection}
              sidebar_menu={sidebar_menu}
              sets={icons.sets}
              library_updates={set_actions.updates.set_status}
              leave_projects={leave_projects}
              open_catalog={set_actions.catalog.open_catalog}
              open_rename={(set, label) => set_rename_target({ set, label })}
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
              selection={selection}
              icons={icons}
              set_updates={set_actions.updates}
              open_catalog={set_actions.catalog.open_catalog}
              add_to_project={add_to_project.open}
              show_projects={open_projects}
              dialog_open={dialog_open}
              set_menu_open={sidebar_menu.menu !== null}
              on_first_painted={first_rows_painted}
            />
          )}
          {workspace.place === 'icons' && selection.selected_icon && (
            <IconDetailPanel
              key={selection.selected_icon.id}
              language={language}
              selection={selection}
              bump_refresh={browse.bump_refresh}
              add_to_project={add_to_project.open}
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
    shown = (
      <IllustrationsView
        language={language}
        place_record={illustration_place_ref}
        leave_projects={leave_projects}
        add_to_project={add_to_project.open}
        show_projects={open_projects}
        browse_for_project={browse_for_project}
        project_context={project_browse_bar}
        dialog_open={dialog_open}
        render_projects={projects_open ? render_projects : undefined}
        on_trash_changed={refresh_trash_count}
      />
    );
  }

  return (
    <div className={`app-root${sidebar_shown ? '' : ' library-sidebar-hidden'}`} data-mode={mode} data-workspace={workspace_ready ? 'ready' : 'pending'}>
      <TitleBar language={language} sidebar_shown={sidebar_shown} toggle_sidebar={() => set_sidebar_shown((on) => !on)} pinned={pinned} toggle_pin={toggle_pin} />
      <WorkspaceRail
        language={language}
        mode={mode}
        projects_open={projects_open}
        trash_open={trash_open}
        choose_mode={choose_mode}
        open_projects={open_projects}
        open_trash={workspace.open_trash}
        open_settings={settings.open_settings}
        icon_updates={icon_updates}
        trash_count={trash_count}
        app_update={settings.app_update}
        theme={theme}
        cycle_theme={cycle_theme}
      />
      {shown}
      {workspace.place !== 'icons' && <ErrorBanner place={workspace.place} className="frame-banner" />}
      <Toast toast={toast.toast} toast_project={toast.toast_project} undo_set={toast.undo_set} projects={projects} open_project={open_project} undo={toast.undo} />
      {drop_overlay_shown && <DropOverlay language={language} mode={mode} />}
      {add_to_project.targets && (
        <AddToProjectDialog
          targets={add_to_project.targets}
          projects={projects}
          preferredProjectId={workspace.browse_project_id}
          close={add_to_project.close}
          added={add_to_project.added}
          openProjects={add_to_project.go_to_projects}
        />
      )}
      {catalog_open && <CatalogDialog language={language} sets={icons.sets} catalog={set_actions.catalog} updates={set_actions.updates} />}
      {settings.open && (
        <SettingsDialog language={language} app_update={settings.app_update} actions={settings.actions} shortcut_preset={settings.shortcut_preset} close={settings.close_settings} />
      )}
      {rename_target && (
        <RenameLibraryDialog language={language} target={rename_target} close={() => set_rename_target(null)} done={browse.bump_refresh} />
      )}
    </div>
  );
}
