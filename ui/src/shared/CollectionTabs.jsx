import { useRef } from 'react';
import { FolderGlyph, StarGlyph } from './glyphs.jsx';
import { translate, use_language } from './language.js';

// The two tabs above favourites and the project list.
export default function CollectionTabs({ projects, showFavorites, showProjects }) {
  const [language] = use_language();
  const group = useRef(null);
  const press = (callback) => {
    callback();
    // The pressed tab may have been replaced: keep the focus in the group.
    requestAnimationFrame(() => {
      if (document.activeElement === document.body || document.activeElement === null) {
        group.current?.querySelector('[aria-pressed="true"]')?.focus();
      }
    });
  };
  return (
    <div ref={group} className="collection-tabs" role="group" aria-label="收藏分类">
      <button
        type="button"
        className={`collection-tab${projects ? '' : ' is-active'}`}
        aria-pressed={!projects}
        disabled={!showFavorites}
        onClick={() => !projects || press(showFavorites)}
      >
        <StarGlyph size={15} filled={!projects} />
        {translate(language, '星标收藏')}
      </button>
      <button
        type="button"
        className={`collection-tab${projects ? ' is-active' : ''}`}
        aria-pressed={projects}
        disabled={!showProjects}
        onClick={() => projects || press(showProjects)}
      >
        <FolderGlyph size={15} filled={projects} />
        {translate(language, '项目素材')}
      </button>
    </div>
  );
}
