import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useCallback, useEffect, useEffectEvent, useImperativeHandle, useMemo, useRef, useState } from 'react';
import ArtworkImage from '../../shared/ArtworkImage.jsx';
import { focus_returning_to } from '../../shared/icon_focus.js';
import { CheckGlyph, CopyGlyph, StarGlyph } from '../../shared/glyphs.jsx';
import { row_images } from './card_images.js';
import { GRID_CHROME_MIN_HEIGHT, ROW_HEIGHT } from './icons_logic.js';
import { assign_row_slots } from './row_slots.js';
import { use_card_focus } from './use_card_focus.js';
import { use_first_paint } from './use_first_paint.js';
import { use_overscan_rows } from './use_overscan_rows.js';

const CARD_HINT = '（双击复制 · 右键菜单 · ⌘点击多选 · 拖拽到 Figma/Finder）';

// One card and its quick-copy button (`quick`: the button, invisible until
// the card is hovered or focused, follows the grid's first paint). Handlers
// come through `actions` (a ref that never changes), so a card renders again
// only when what it shows changes.
const IconCard = memo(function IconCard({ icon, url, x, size, single, selected, multi, copied, actions, quick }) {
  const classes = ['icon-card'];
  if (single) classes.push('icon-card--single-lib');
  if (selected) classes.push('selected');
  if (multi) classes.push('multi-selected');
  return (
    <div className="icon-cell" data-focus-key={icon.id}>
      <button
        type="button"
        className={classes.join(' ')}
        data-icon-id={icon.id}
        title={`${icon.name}${CARD_HINT}`}
        aria-label={`查看 ${icon.libraryName} ${icon.name}`}
        aria-pressed={selected}
        onMouseDown={(event) => actions.current.mouse_down(event, icon)}
        onClick={(event) => actions.current.click(event, icon)}
        onContextMenu={(event) => actions.current.context_menu(event, icon)}
        onKeyDown={(event) => actions.current.key_down(event, icon)}
      >
        {/* Reused for the next icon: WebKit lets go of the previous image
            as soon as the source changes, so it never shows with this name. */}
        <ArtworkImage
          className="icon-card-image"
          src={url}
          width={size}
          height={size}
          style={x === null ? undefined : { objectPosition: `${-x}px 0px` }}
        />
        <span className="icon-card-name">{icon.name}</span>
        {!single && <span className="icon-card-lib">{icon.libraryName}</span>}
        {icon.favorite && (
          <span className="icon-card-star">
            <StarGlyph size={11} filled />
          </span>
        )}
        {multi && (
          <span className="icon-card-check">
            <CheckGlyph size={11} strokeWidth={3} />
          </span>
        )}
      </button>
      {quick && (
        <button
          type="button"
          className={`quick-copy${copied ? ' copied' : ''}`}
          aria-label={`复制 ${icon.name} SVG`}
          title="快速复制 SVG"
          onClick={() => actions.current.quick_copy(icon)}
        >
          {copied ? <CheckGlyph size={13} /> : <CopyGlyph size={13} />}
        </button>
      )}
    </div>
  );
});

// One row of cards. Rows are memoised: a scroll that brings a row into range
// renders that row alone, and a row that comes in takes over the element of
// one that left (see row_slots.js), its cards updated in place.
const IconRow = memo(function IconRow({ items, index, columns, start, imaged, colour, size, single, selected_id, batch, copied_id, actions, quick }) {
  const cards = useMemo(() => items.slice(index * columns, index * columns + columns), [items, index, columns]);
  const images = imaged ? row_images(cards, colour, size) : null;
  return (
    <div className="icon-row" style={{ transform: `translateY(${start}px)`, gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}>
      {cards.map((icon, k) => (
        <IconCard
          key={k /* the card's place: see use_card_focus */}
          icon={icon}
          url={images?.[k].url}
          x={images?.[k].x ?? null}
          size={size}
          single={single}
          selected={icon.id === selected_id}
          multi={batch.has(icon.id)}
          copied={icon.id === copied_id}
          actions={actions}
          quick={quick}
        />
      ))}
    </div>
  );
});

// The grid's scroll area with its virtualised rows of cards. `children` is
// shown instead of the rows (the empty states); the area itself stays, so its
// width keeps deciding the columns.
export default function IconGrid({ ref, items, columns, single, colour, selected_id, batch, copied_id, actions, observe_width, result_version, on_first_painted, children }) {
  const [scroll_element, set_scroll_element] = useState(null);
  // The element is also known to the commit that mounts it (the state
  // follows a render later).
  const scroll_ref = useRef(null);
  const attach_scroll_element = useCallback((element) => {
    scroll_ref.current = element;
    set_scroll_element(element);
  }, []);
  const [initialRect] = useState(() => ({
    get width() {
      return scroll_ref.current?.clientWidth ?? 0;
    },
    get height() {
      return scroll_ref.current?.clientHeight ?? Math.max(ROW_HEIGHT, window.innerHeight - GRID_CHROME_MIN_HEIGHT);
    },
  }));
  const size = single ? 36 : 32;
  const rows = Math.ceil(items.length / columns);
  const overscan = use_overscan_rows(scroll_ref, scroll_element, result_version);
  const virtualizer = useVirtualizer({
    count: rows,
    getScrollElement: () => scroll_element,
    estimateSize: () => ROW_HEIGHT,
    overscan: overscan.rows,
    // Until the virtualiser has measured the scroll area, the area's own
    // size stands for it once it is in the document, else the window's
    // height less the frame around the grid: the grid's first commit
    // already holds the rows in view, so they are laid out and painted with
    // the view around them.
    initialRect,
    // A scroll never renders inside its own event: the rows it brings into
    // range are rendered in a task of their own, before the overscan rows
    // run out.
    useFlushSync: false,
  });
  const virtual_rows = virtualizer.getVirtualItems();
  // The rows in view, without the overscan (set by getVirtualItems).
  const visible = virtualizer.range;
  // Row elements by slot: rendered in row order, so the document's order is
  // the order on the screen.
  const slot_map = useRef(new Map());
  const slots = assign_row_slots(slot_map.current, virtual_rows.map((row) => row.index));
  slot_map.current = slots;
  const { focus_index, focus_after_turn, owed_into_view } = use_card_focus({ items, columns, scroll_element, virtualizer, virtual_rows });

  // Observed anew whenever the scroll area is a new element.
  useEffect(() => {
    if (!scroll_element || typeof ResizeObserver === 'undefined') return undefined;
    const observer = new ResizeObserver((entries) => {
      const entry = entries[entries.length - 1];
      if (entry) observe_width(entry.contentRect.width);
    });
    observer.observe(scroll_element);
    return () => observer.disconnect();
  }, [scroll_element, observe_width]);

  // A new answer starts at the top, unless it still holds the selected icon
  // (the page size followed the detail panel, or a star or alias changed),
  // or the icon Escape gave the focus back to: then that icon's row stays in
  // view.
  const scroll_for_answer = useEffectEvent(() => {
    const at = [owed_into_view(), selected_id, focus_returning_to()]
      .filter((id) => id !== null && id !== undefined)
      .map((id) => items.findIndex((icon) => String(icon.id) === String(id)))
      .find((index) => index >= 0);
    if (at === undefined) scroll_element.scrollTop = 0;
    else virtualizer.scrollToIndex(Math.floor(at / columns), { align: 'auto' });
  });
  useEffect(() => {
    if (scroll_element) scroll_for_answer();
  }, [result_version, scroll_element]);

  const quick = use_first_paint({
    scroll_ref,
    result_version,
    first_row_shown: items.length > 0 && virtual_rows.length > 0 && virtual_rows[0].index === 0,
    overscan_pending: overscan.pending,
    on_first_painted,
  });

  // The grid's keys: show an icon's row; give the focus to its card (now, or
  // once its row is in); give it to the next answer's first or last card.
  useImperativeHandle(
    ref,
    () => ({
      show_index: (index) => virtualizer.scrollToIndex(Math.floor(index / columns)),
      holds_focus: () => Boolean(scroll_element?.contains(document.activeElement)),
      focus_index,
      focus_after_turn,
    }),
    [virtualizer, columns, scroll_element, focus_index, focus_after_turn],
  );

  return (
    <div ref={attach_scroll_element} className="icon-grid-scroll" data-columns={columns} data-focus-list="icons">
      {children ?? (
        <div className="icon-grid" style={{ height: virtualizer.getTotalSize() }} data-focus-own>
          {virtual_rows.map((row) => (
            <IconRow
              key={slots.get(row.index)}
              items={items}
              index={row.index}
              columns={columns}
              start={row.start}
              imaged={!overscan.pending || (visible !== null && row.index >= visible.startIndex && row.index <= visible.endIndex)}
              colour={colour}
              size={size}
              single={single}
              selected_id={selected_id}
              batch={batch}
              copied_id={copied_id}
              actions={actions}
              quick={quick}
            />
          ))}
        </div>
      )}
    </div>
  );
}
