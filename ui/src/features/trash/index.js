// The trash workspace: removed icon sets, illustration series and single
// illustrations, with previews, restore, delete for good and emptying.
export { default as TrashView } from './TrashView.jsx';
