// The icons workspace: the set sidebar and the main column (search, grid,
// pager). Filled by the icons view; until then a bare search field, so that
// the frame's keys and focus-search have their target.
export { default as IconsSidebar } from './IconsSidebar.jsx';
export { default as IconsView } from './IconsView.jsx';
