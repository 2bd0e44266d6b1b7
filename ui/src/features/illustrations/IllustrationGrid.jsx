import { memo, useEffectEvent, useLayoutEffect, useRef } from 'react';
import ArtworkImage from '../../shared/ArtworkImage.jsx';
import CutText from '../../shared/CutText.jsx';
import { StarGlyph } from '../../shared/glyphs.jsx';
import { columns_from_template, shown_title } from './illustrations_logic.js';

// One card: the image from the page's own file, or an imported drawing's
// text as a data URL; loaded lazily.
const Card = memo(function Card({ item, title, series_name, favorite, selected, actions }) {
  return (
    <button
      type="button"
      className={`illustration-card${selected ? ' selected' : ''}`}
      data-id={item.id}
      data-focus-key={item.id}
      aria-label={`查看插画 ${title}`}
      onMouseDown={(event) => actions.current.mouse_down(event, item)}
      onClick={(event) => actions.current.click(event, item)}
      onContextMenu={(event) => actions.current.context_menu(event, item)}
      onKeyDown={(event) => actions.current.key_down(event, item)}
    >
      <span className="illustration-card-frame">
        {item.file ? (
          <ArtworkImage className="illustration-card-image" src={`/${item.file}`} lazy />
        ) : (
          <ArtworkImage className="illustration-card-image" svg={item.svg} lazy />
        )}
      </span>
      {favorite && <StarGlyph className="illustration-card-star" size={14} filled />}
      <CutText className="illustration-card-title" text={title} />
      {series_name !== null && <CutText className="illustration-card-series" text={series_name} />}
    </button>
  );
});

// The scroll area with the page's cards. The columns come from the grid's
// computed template whenever the area changes size and when the list turns
// empty or not.
export default function IllustrationGrid({ scroll_ref, items, language, series_name_of, favorites, selected_id, actions, columns, set_columns, children }) {
  const grid = useRef(null);
  const empty = items.length === 0;

  const measure = useEffectEvent(() => {
    if (!grid.current) return;
    const next = columns_from_template(getComputedStyle(grid.current).gridTemplateColumns, columns);
    if (next !== columns) set_columns(next);
  });
  useLayoutEffect(() => {
    const area = scroll_ref.current;
    measure();
    if (!area || typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver(() => measure());
    observer.observe(area);
    return () => observer.disconnect();
  }, [scroll_ref, empty]);

  return (
    <div ref={scroll_ref} className="illustration-scroll">
      {empty ? (
        children
      ) : (
        <div ref={grid} className="illustration-grid" data-focus-list="illustrations">
          {items.map((item) => (
            <Card
              key={item.id}
              item={item}
              title={shown_title(item, language)}
              series_name={series_name_of(item)}
              favorite={favorites.has(item.id)}
              selected={item.id === selected_id}
              actions={actions}
            />
          ))}
        </div>
      )}
    </div>
  );
}
