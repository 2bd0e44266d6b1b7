// The illustrations workspace: series sidebar, search, scenes, paged grid,
// detail with recolouring, copies and exports, and the SVG import.
export { default as IllustrationsView } from './IllustrationsView.jsx';
export { UPDATED_EVENT } from './use_illustrations_state.js';
