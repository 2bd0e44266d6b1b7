import { Suspense, use } from 'react';

// Screens and dialogs that the start does not show are chunks of their own:
// the page parses only what the icons view needs before its first paint.
// Each one is fetched on first use or by preload_screens, whichever comes
// first; a screen still loading shows nothing in its place.
export function deferred(load, name) {
  let component = null;
  let pending = null;
  const fetch = () =>
    (pending ??= load().then((feature) => {
      component = feature[name];
      return component;
    }));
  function Loaded(props) {
    const Component = component ?? use(fetch());
    return <Component {...props} />;
  }
  function Screen(props) {
    return (
      <Suspense fallback={null}>
        <Loaded {...props} />
      </Suspense>
    );
  }
  Screen.preload = fetch;
  return Screen;
}

export const IconDetailPanel = deferred(() => import('../features/detail/index.js'), 'IconDetailPanel');
export const IllustrationsView = deferred(() => import('../features/illustrations/index.js'), 'IllustrationsView');
export const ProjectsView = deferred(() => import('../features/projects/index.js'), 'ProjectsView');
export const AddToProjectDialog = deferred(() => import('../features/projects/index.js'), 'AddToProjectDialog');
export const TrashView = deferred(() => import('../features/trash/index.js'), 'TrashView');
export const SettingsDialog = deferred(() => import('../features/settings/index.js'), 'SettingsDialog');
export const CatalogDialog = deferred(() => import('../features/catalog/index.js'), 'CatalogDialog');
export const RenameLibraryDialog = deferred(() => import('../features/catalog/index.js'), 'RenameLibraryDialog');

const SCREENS = [
  IconDetailPanel,
  IllustrationsView,
  ProjectsView,
  AddToProjectDialog,
  TrashView,
  SettingsDialog,
  CatalogDialog,
  RenameLibraryDialog,
];

// Fetches every deferred screen, so that none waits when first opened.
export function preload_screens() {
  return Promise.all(SCREENS.map((screen) => screen.preload()));
}
