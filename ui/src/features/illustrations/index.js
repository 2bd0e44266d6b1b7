// The illustrations workspace. Filled by the illustrations view; until then
// an empty column (drops still import into it).
export { default as IllustrationsView } from './IllustrationsView.jsx';
