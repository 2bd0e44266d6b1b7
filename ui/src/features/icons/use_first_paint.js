import { useEffectEvent, useLayoutEffect, useRef, useState } from 'react';
import { when_ready } from './image_ready.js';

// Marks the frame in which an answer's first card shows its image (read by
// bench/page.py), from the commit that shows it: the frame that follows
// paints it, or, for an image still loading, the frame after it is ready.
// That row may come a render after the answer (`first_row_shown`): a grid
// that mounts with an answer already there waits for its size, and a grid
// scrolled down returns to the top first. The cards' quick-copy buttons come
// after the grid's first paint (the value returned), and so does what the
// page holds back for it (`on_first_painted`).
export function use_first_paint({ scroll_ref, result_version, first_row_shown, overscan_pending, on_first_painted }) {
  const marked_version = useRef(null);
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
  }, [scroll_ref, result_version, first_row_shown, overscan_pending]);
  return quick;
}
