// The projects workspace (project list and project page). App disables the
// rail entry while this is null; the projects issue fills it.
export const ProjectsView = null;
