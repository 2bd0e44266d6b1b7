import { invoke_native } from '../../shared/invoke_native.js';
import { read_stored, storage_keys, write_stored } from '../../shared/storage_keys.js';

export function read_recent_project() {
  return read_stored(storage_keys.recent_project);
}

// What the dialog adds: the list when it is not empty, else the one target.
export function add_items(target, targets) {
  if (Array.isArray(targets) && targets.length > 0) return targets;
  return target ? [target] : [];
}

// The projects in list order with the recent one moved to the front.
export function offered_projects(projects, recent_id) {
  const recent = projects.find((project) => project.id === recent_id);
  if (!recent) return projects.map((project) => ({ project, recent: false }));
  return [{ project: recent, recent: true }, ...projects.filter((p) => p !== recent).map((project) => ({ project, recent: false }))];
}

// The project chosen first: the one the user is picking assets for, else the
// first offered.
export function preselected_project(offered, preferred_id) {
  if (preferred_id !== null && preferred_id !== undefined && offered.some(({ project }) => project.id === preferred_id)) {
    return preferred_id;
  }
  return offered[0]?.project.id ?? null;
}

// Loads and adds the items one after another; the recent project is stored
// only once the last one is in. A failure is thrown as it is: the items added
// before it stay in the project.
export async function add_to_project(project_id, items) {
  for (const item of items) {
    const asset = await item.load();
    await invoke_native('project_add', { project: project_id, asset });
  }
  write_stored(storage_keys.recent_project, project_id);
}
