// The icons workspace: the set sidebar and the main column (search, grid,
// pager), and the state App keeps for it while other workspaces are shown.
export { default as IconsSidebar } from './IconsSidebar.jsx';
export { default as IconsView } from './IconsView.jsx';
export { use_icons_state } from './use_icons_state.js';
export { startup_search_settled } from './startup_search.js';
