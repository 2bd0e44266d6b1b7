import { useRef } from 'react';
import { ClockGlyph, CopyGlyph, FolderGlyph, StarGlyph } from '../../shared/glyphs.jsx';
import { pick, translate } from '../../shared/language.js';
import { use_menu } from '../../shared/use_menu.js';

// The context menu of an icon card (`menu.opener`: the card it was opened
// on). Every item closes the menu first.
export default function IconMenu({ language, menu, recent_mode, close, copy_svg, copy_png, toggle_favorite, remove_recent, add_to_project }) {
  const ref = useRef(null);
  use_menu(ref, close, menu.opener);
  const { icon } = menu;
  const run = (action) => () => {
    close();
    action(icon);
  };
  return (
    <div ref={ref} className="context-menu" role="menu" aria-label={icon.name} style={{ left: menu.x, top: menu.y }}>
      <button type="button" role="menuitem" onClick={run(copy_svg)}>
        <CopyGlyph size={15} />
        {translate(language, '复制 SVG')}
      </button>
      <button type="button" role="menuitem" onClick={run(copy_png)}>
        <CopyGlyph size={15} />
        {translate(language, '复制 PNG')}
      </button>
      <button type="button" role="menuitem" onClick={run(toggle_favorite)}>
        <StarGlyph size={15} filled={icon.favorite} />
        {icon.favorite ? pick(language, '取消收藏', 'Unfavorite') : translate(language, '收藏')}
      </button>
      {recent_mode && (
        <button type="button" role="menuitem" onClick={run(remove_recent)}>
          <ClockGlyph size={15} />
          {translate(language, '从最近使用移除')}
        </button>
      )}
      <button type="button" role="menuitem" disabled={!add_to_project} onClick={run(add_to_project ?? (() => {}))}>
        <FolderGlyph size={15} />
        {translate(language, '加入项目')}
      </button>
    </div>
  );
}
