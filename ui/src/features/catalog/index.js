// Icon-set management: the online catalog with its custom-set import, the
// install, update and check actions that the icons view shares, and renaming.
export { default as CatalogDialog } from './CatalogDialog.jsx';
export { default as RenameLibraryDialog } from './RenameLibraryDialog.jsx';
export { use_icon_set_actions } from './use_icon_set_actions.js';
