import './projects.css';
import { useState } from 'react';
import CollectionTabs from '../../shared/CollectionTabs.jsx';
import { invoke_native } from '../../shared/invoke_native.js';
import { show_toast } from '../../shared/notices.js';
import DeleteProjectDialog from './DeleteProjectDialog.jsx';
import ProjectList from './ProjectList.jsx';
import ProjectPage from './ProjectPage.jsx';

function sort_projects(list) {
  return [...list].sort((a, b) => a.name.localeCompare(b.name));
}

// The projects workspace: one project's page while it is open and in the
// list, else the list under the collection tabs. `tabs` replaces the icon
// favourites' tabs (the illustrations view passes its own).
export default function ProjectsView({ projects, set_projects, open_project_id, open_project, close_project, browse_for_project, show_favorites, tabs }) {
  const [deleting, set_deleting] = useState(null);
  const open = projects.find((project) => project.id === open_project_id);

  if (open) {
    return <ProjectPage key={open.id} project={open} back={close_project} browse_for_project={browse_for_project} />;
  }

  const create = async (name) => {
    const id = await invoke_native('project_create', { name });
    set_projects((list) => sort_projects(list.some((project) => project.id === id) ? list : [...list, { id, name }]));
    open_project(id);
  };

  const rename = async (id, name) => {
    await invoke_native('project_rename', { project: id, name });
    set_projects((list) => sort_projects(list.map((project) => (project.id === id ? { ...project, name } : project))));
    show_toast(`已重命名为「${name}」`);
  };

  const removed = () => {
    const { id } = deleting;
    set_projects((list) => list.filter((project) => project.id !== id));
    if (open_project_id === id) close_project();
    set_deleting(null);
    show_toast('项目已删除');
  };

  return (
    <>
      <ProjectList
        projects={projects}
        tabs={tabs ?? <CollectionTabs projects showFavorites={show_favorites} showProjects={() => {}} />}
        select={open_project}
        create={create}
        rename={rename}
        requestDelete={set_deleting}
      />
      {deleting && <DeleteProjectDialog project={deleting} close={() => set_deleting(null)} remove={removed} />}
    </>
  );
}
