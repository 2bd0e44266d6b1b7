import { useRef } from 'react';
import { PencilGlyph, TrashGlyph } from '../../shared/glyphs.jsx';
import { translate } from '../../shared/language.js';
import { use_menu } from '../../shared/use_menu.js';
import { removal_label } from './illustrations_logic.js';

// The menu of a series (rename, remove) or of an illustration (remove).
export default function IllustrationMenu({ language, menu, close, rename, remove }) {
  const ref = useRef(null);
  use_menu(ref, close, menu.opener);
  const { target } = menu;
  const series = target.kind === 'series';
  const run = (action) => () => {
    close();
    action(target);
  };
  return (
    <div ref={ref} className="context-menu" role="menu" aria-label={series ? '插画库操作' : '插画操作'} style={{ left: menu.x, top: menu.y }}>
      {series && (
        <button type="button" role="menuitem" onClick={run(rename)}>
          <PencilGlyph size={15} />
          {translate(language, '重命名')}
        </button>
      )}
      {!(series && target.series.id === 'imported') && (
        <button type="button" role="menuitem" className="is-danger" onClick={run(remove)}>
          <TrashGlyph size={15} />
          {removal_label(target, language === 'en')}
        </button>
      )}
    </div>
  );
}
