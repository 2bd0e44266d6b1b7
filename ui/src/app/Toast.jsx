import { useRef } from 'react';
import { CheckGlyph } from '../shared/glyphs.jsx';
import { ADDED_TO_PROJECT } from '../shared/notices.js';
import { use_toast_place } from '../shared/toast_place.js';

export default function Toast({ toast, toast_project, undo_set, projects, open_project, undo }) {
  const ref = useRef(null);
  use_toast_place(ref, toast);
  if (!toast) return null;
  const project = toast === ADDED_TO_PROJECT ? projects.find((p) => p.id === toast_project) : undefined;
  return (
    <div ref={ref} className="toast" role="status">
      <CheckGlyph size={16} />
      <span className="toast-text">{project ? `已加入「${project.name}」` : toast}</span>
      {project && (
        <button type="button" className="toast-action" onClick={() => open_project(project.id)}>
          查看项目
        </button>
      )}
      {undo_set && (
        <button type="button" className="toast-action" onClick={undo}>
          撤销
        </button>
      )}
    </div>
  );
}
