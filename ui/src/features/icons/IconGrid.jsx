import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useCallback, useEffect, useEffectEvent, useImperativeHandle, useLayoutEffect, useMemo, useRef, useState } from 'react';
import ArtworkImage from '../../shared/ArtworkImage.jsx';
import { neighbour_key } from '../../lib/focus_order.js';
import { card_focus_gone, focus_icon_search_now, focus_returning_to } from '../../shared/icon_focus.js';
import { CheckGlyph, CopyGlyph, StarGlyph } from '../../shared/glyphs.jsx';
import { row_images } from './card_images.js';
import { GRID_CHROME_MIN_HEIGHT, OVERSCAN_ROWS, ROW_HEIGHT } from './icons_logic.js';
import { assign_row_slots } from './row_slots.js';

const CARD_HINT = '（双击复制 · 右键菜单 · ⌘点击多选 · 拖拽到 Figma/Finder）';

// Calls `ready` once the image can be painted: at once if it already can, or
// when its load has failed.
function when_ready(image, ready) {
  if (image.complete || !image.decode) ready();
  else image.decode().then(ready, ready);
}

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
          key={k /* the card's place: see focused_card */}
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
  // A new answer, or a grid that just mounted, commits the rows in view
  // alone: their cards are the costliest part of the page to build, and
  // WebKit builds one SVG document per image on the page's thread. The
  // overscan rows follow in the frame that shows the first row's image. While
  // the keyboard focus is in the grid they stay, so that a focused card keeps
  // its element; they get their images then.
  const [shown_version, set_shown_version] = useState(null);
  const overscan_pending = shown_version !== result_version;
  useEffect(() => {
    if (!overscan_pending) return undefined;
    let live = true;
    let frame = 0;
    const shown = () => {
      if (live) frame = requestAnimationFrame(() => set_shown_version(result_version));
    };
    const image = scroll_ref.current?.querySelector('.icon-card-image[src]');
    if (image) when_ready(image, shown);
    else shown();
    return () => {
      live = false;
      cancelAnimationFrame(frame);
    };
  }, [overscan_pending, result_version]);
  // Decided once for each answer, when it is rendered first: the focus may
  // leave the grid during that frame (its icon gone), and the rows stay.
  const overscan_for = useRef({ version: null, rows: 0 });
  if (overscan_for.current.version !== result_version) {
    const focus_in_grid = scroll_element?.contains(document.activeElement) ?? false;
    overscan_for.current = { version: result_version, rows: focus_in_grid ? OVERSCAN_ROWS : 0 };
  }
  const virtualizer = useVirtualizer({
    count: rows,
    getScrollElement: () => scroll_element,
    estimateSize: () => ROW_HEIGHT,
    overscan: overscan_pending ? overscan_for.current.rows : OVERSCAN_ROWS,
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

  // Cards are keyed by their place in the row, not by icon: a new answer or
  // column count gives the same elements other icons (updating them costs
  // far less than building new ones). The keyboard focus follows its icon;
  // when that icon is no longer shown, it goes to the icon's neighbour in
  // the answer before, else to the search field. A focus that Escape gave
  // back to a card follows its icon into view while it is on the page, and
  // goes on to the search field when the icon leaves it (card_focus_gone).
  const layout_seen = useRef({ items, columns });
  const focused_card = useRef(null);
  // An arrow key turned the page from the grid: the next answer's first or
  // last card takes the focus.
  const owed_edge = useRef(null);
  // While its row is on its way into view, the focus stays owed to the icon
  // unless it moved elsewhere.
  const focus_moved = (was, active) => active !== was.active && active !== document.body && active !== null;
  if (layout_seen.current.items !== items || layout_seen.current.columns !== columns) {
    const seen = layout_seen.current.items;
    layout_seen.current = { items, columns };
    const active = document.activeElement;
    const edge = seen === items ? null : owed_edge.current;
    if (edge !== null) {
      owed_edge.current = null;
      const icon = edge === 'first' ? items[0] : items[items.length - 1];
      const free = active === null || active === document.body || scroll_element?.contains(active);
      if (icon && free) focused_card.current = { id: String(icon.id), quick_copy: false, active, visible: true, into_view: true };
    } else if (focused_card.current === null || focus_moved(focused_card.current, active)) {
      const card = scroll_element?.contains(active) ? active.closest('.icon-cell')?.querySelector('.icon-card') : null;
      // Its focus ring goes with it, as a keyboard user sees it now.
      const visible = Boolean(card) && active.matches(':focus-visible');
      // The icons shown before, for a neighbour when its icon is gone.
      const shown = seen === items ? null : seen.map((icon) => String(icon.id));
      focused_card.current = card ? { id: card.dataset.iconId, quick_copy: active !== card, active, visible, shown } : null;
    }
  }
  useLayoutEffect(() => {
    const was = focused_card.current;
    if (was === null || !scroll_element) return;
    const active = document.activeElement;
    if (focus_moved(was, active)) {
      focused_card.current = null;
      return;
    }
    const card = scroll_element.querySelector(`.icon-card[data-icon-id="${was.id}"]`);
    if (card) {
      focused_card.current = null;
      const target = was.quick_copy ? card.parentElement.querySelector('.quick-copy') : card;
      if (active !== target) target.focus({ preventScroll: true, focusVisible: was.visible });
      return;
    }
    const at = items.findIndex((icon) => String(icon.id) === was.id);
    if (at >= 0 && (was.into_view || String(focus_returning_to()) === was.id)) {
      was.into_view = true;
      virtualizer.scrollToIndex(Math.floor(at / columns), { align: 'auto' });
      return;
    }
    focused_card.current = null;
    if (card_focus_gone(was.id) || !scroll_element.contains(active)) return;
    // Its icon left the answer (removed from the recent icons, say): the
    // next icon that is still shown, else the one before, else the search
    // field; never the page's body.
    const next = was.shown ? neighbour_key(was.shown, was.shown.indexOf(was.id), new Set(items.map((icon) => String(icon.id)))) : null;
    if (next !== null) {
      const neighbour = scroll_element.querySelector(`.icon-card[data-icon-id="${next}"]`);
      if (neighbour) {
        neighbour.focus({ preventScroll: true, focusVisible: was.visible });
        return;
      }
      focused_card.current = { ...was, id: next, shown: null, into_view: true };
      virtualizer.scrollToIndex(Math.floor(items.findIndex((icon) => String(icon.id) === next) / columns), { align: 'auto' });
      return;
    }
    if (!focus_icon_search_now()) active.blur();
  }, [items, columns, scroll_element, virtual_rows, virtualizer]);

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
    const owed = focused_card.current?.into_view ? focused_card.current.id : null;
    const at = [owed, selected_id, focus_returning_to()]
      .filter((id) => id !== null && id !== undefined)
      .map((id) => items.findIndex((icon) => String(icon.id) === String(id)))
      .find((index) => index >= 0);
    if (at === undefined) scroll_element.scrollTop = 0;
    else virtualizer.scrollToIndex(Math.floor(at / columns), { align: 'auto' });
  });
  useEffect(() => {
    if (scroll_element) scroll_for_answer();
  }, [result_version, scroll_element]);

  // Marks the frame in which an answer's first card shows its image (read
  // by bench/page.py), from the commit that shows it: the frame that follows
  // paints it, or, for an image still loading, the frame after it is ready.
  // That row may come a render after the answer: a grid that mounts with an
  // answer already there waits for its size, and a grid scrolled down
  // returns to the top first.
  const first_row_shown = items.length > 0 && virtual_rows.length > 0 && virtual_rows[0].index === 0;
  const marked_version = useRef(null);
  // The cards' quick-copy buttons come after the grid's first paint, and so
  // does what the page holds back for it (on_first_painted).
  const [quick, set_quick] = useState(false);
  const first_painted = useEffectEvent(() => on_first_painted?.());
  useLayoutEffect(() => {
    if (!first_row_shown || marked_version.current === result_version) return undefined;
    const image = scroll_ref.current?.querySelector('.icon-card-image');
    if (!image?.getAttribute('src')) return undefined;
    let live = true;
    const painted = () => {
      if (!live || marked_version.current === result_version) return;
      marked_version.current = result_version;
      requestAnimationFrame(() => {
        performance.mark('kemrit-grid-painted', { detail: result_version });
        setTimeout(() => {
          set_quick(true);
          first_painted();
        }, 0);
      });
    };
    when_ready(image, painted);
    return () => {
      live = false;
    };
  }, [result_version, first_row_shown, overscan_pending]);

  // The grid's keys: show an icon's row; give the focus to its card (now, or
  // once its row is in); give it to the next answer's first or last card.
  useImperativeHandle(
    ref,
    () => ({
      show_index: (index) => virtualizer.scrollToIndex(Math.floor(index / columns)),
      holds_focus: () => Boolean(scroll_element?.contains(document.activeElement)),
      focus_index: (index) => {
        const id = String(items[index].id);
        const card = scroll_element?.querySelector(`.icon-card[data-icon-id="${id}"]`);
        if (card) card.focus({ preventScroll: true, focusVisible: true });
        else focused_card.current = { id, quick_copy: false, active: document.activeElement, visible: true, into_view: true };
      },
      focus_after_turn: (edge) => {
        owed_edge.current = edge;
      },
    }),
    [virtualizer, columns, items, scroll_element],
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
              imaged={!overscan_pending || (visible !== null && row.index >= visible.startIndex && row.index <= visible.endIndex)}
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
