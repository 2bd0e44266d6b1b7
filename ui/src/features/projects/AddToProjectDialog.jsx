import { useMemo, useRef, useState } from 'react';
import { FolderGlyph, OpenFolderGlyph } from '../../shared/glyphs.jsx';
import Modal from '../../shared/Modal.jsx';
import { add_items, add_to_project, offered_projects, preselected_project, read_recent_project } from './add_to_project.js';

// Adds one or more assets to a project. Each target's load() runs only on
// confirm, so a screen can hand over its assets without building them.
export default function AddToProjectDialog({ target, targets, projects, preferredProjectId, close, added, openProjects }) {
  const items = add_items(target, targets);
  const offered = useMemo(() => offered_projects(projects, read_recent_project()), [projects]);
  const [chosen, set_chosen] = useState(() => preselected_project(offered, preferredProjectId));
  const [busy, set_busy] = useState(false);
  const [message, set_message] = useState('');
  const running = useRef(false);
  const title = items.length > 1 ? `将 ${items.length} 个素材加入项目` : '加入项目素材夹';
  const valid_choice = offered.some(({ project }) => project.id === chosen);

  const confirm = async (event) => {
    event.preventDefault();
    if (!valid_choice || running.current || items.length === 0) return;
    running.current = true;
    set_busy(true);
    set_message('');
    try {
      await add_to_project(chosen, items);
      added(chosen, items.length);
    } catch (error) {
      set_message(String(error));
    } finally {
      running.current = false;
      set_busy(false);
    }
  };

  if (offered.length === 0) {
    return (
      <Modal title={title} close={close}>
        <div className="add-empty">
          <OpenFolderGlyph size={28} />
          <p>请先新建项目，再加入素材。</p>
          <button type="button" className="primary-button" data-autofocus onClick={openProjects}>
            打开项目素材
          </button>
        </div>
      </Modal>
    );
  }

  return (
    <Modal title={title} close={close}>
      <form className="modal-form" onSubmit={confirm}>
        <div className="choice-list project-choices" role="radiogroup" aria-label="选择项目">
          {offered.map(({ project, recent }) => (
            <label key={project.id} className={`choice${chosen === project.id ? ' is-active' : ''}`}>
              <input
                type="radio"
                name="add-to-project"
                value={project.id}
                checked={chosen === project.id}
                disabled={busy}
                data-autofocus={chosen === project.id ? '' : undefined}
                onChange={() => set_chosen(project.id)}
              />
              <FolderGlyph size={16} />
              <span>{recent ? `${project.name}（最近使用）` : project.name}</span>
            </label>
          ))}
        </div>
        {message && (
          <p className="form-error" role="alert">
            {message}
          </p>
        )}
        <div className="modal-actions">
          <button type="submit" className="primary-button" disabled={busy || !valid_choice || items.length === 0}>
            {busy ? '正在加入…' : '加入此项目'}
          </button>
        </div>
      </form>
    </Modal>
  );
}
