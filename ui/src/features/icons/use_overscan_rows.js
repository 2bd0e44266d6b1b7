import { useEffect, useRef, useState } from 'react';
import { OVERSCAN_ROWS } from './icons_logic.js';
import { when_ready } from './image_ready.js';

// A new answer, or a grid that just mounted, commits the rows in view
// alone: their cards are the costliest part of the page to build, and
// WebKit builds one SVG document per image on the page's thread. The
// overscan rows follow in the frame that shows the first row's image. While
// the keyboard focus is in the grid they stay, so that a focused card keeps
// its element; they get their images then.
//
// `scroll_ref` is the scroll area as the commit that mounts it knows it,
// `scroll_element` as the render does. Gives the virtualiser's overscan
// (`rows`) and whether the overscan rows are still held back (`pending`).
export function use_overscan_rows(scroll_ref, scroll_element, result_version) {
  const [shown_version, set_shown_version] = useState(null);
  const pending = shown_version !== result_version;
  useEffect(() => {
    if (!pending) return undefined;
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
  }, [scroll_ref, pending, result_version]);
  // Decided once for each answer, when it is rendered first: the focus may
  // leave the grid during that frame (its icon gone), and the rows stay.
  const held = useRef({ version: null, rows: 0 });
  if (held.current.version !== result_version) {
    const focus_in_grid = scroll_element?.contains(document.activeElement) ?? false;
    held.current = { version: result_version, rows: focus_in_grid ? OVERSCAN_ROWS : 0 };
  }
  return { pending, rows: pending ? held.current.rows : OVERSCAN_ROWS };
}
