// The projects workspace (project list and project page), and what other
// screens open through App: the add-to-project dialog and the bar shown while
// the user picks assets for a project.
export { default as ProjectsView } from './ProjectsView.jsx';
export { default as AddToProjectDialog } from './AddToProjectDialog.jsx';
export { default as ProjectBrowseContext } from './ProjectBrowseContext.jsx';
