import { CloseGlyph, FolderGlyph } from '../../shared/glyphs.jsx';
import { translate, use_language } from '../../shared/language.js';

// Shown in the icon and illustration details while the user picks assets for
// a project.
export default function ProjectBrowseContext({ project, open, dismiss }) {
  const [language] = use_language();
  return (
    <div className="project-browse-context" role="group" aria-label="当前项目">
      <FolderGlyph size={15} filled />
      <span className="project-browse-name" title={project.name}>
        {project.name}
      </span>
      <button type="button" className="link-button" onClick={open}>
        {translate(language, '返回项目')}
      </button>
      <button type="button" className="icon-button" aria-label="结束为项目选素材" title="结束为项目选素材" onClick={dismiss}>
        <CloseGlyph size={14} />
      </button>
    </div>
  );
}
