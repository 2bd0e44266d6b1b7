// The icon detail panel beside the grid while an icon is selected (App
// renders it).
export { default as IconDetailPanel } from './IconDetailPanel.jsx';
