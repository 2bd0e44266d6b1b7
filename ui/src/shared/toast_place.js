import { useLayoutEffect } from 'react';

const GAP = 12;
const SIDE_MARGIN = 16;
const MAX_WIDTH = 560;

// Where a toast sits, in viewport pixels: at the bottom centre of the main
// column, lifted above its footer (the pager) and the batch bar, as wide as
// the column allows, so that it covers neither the pager nor the detail
// panel beside the column. `bars_top` is the top of the highest of those
// bars, or null when the column has none.
export function toast_place(main, bars_top, viewport_height) {
  const above = Math.min(bars_top ?? main.bottom, main.bottom);
  return {
    left: (main.left + main.right) / 2,
    bottom: Math.max(0, viewport_height - above) + GAP,
    max_width: Math.max(0, Math.min(MAX_WIDTH, main.right - main.left - 2 * SIDE_MARGIN)),
  };
}

const BARS = ':scope > footer, :scope > .batch-bar';

// Places the toast element of `ref` while it is shown (`message`), and again
// whenever the main column changes: its size (the detail panel opens or
// closes, the window is resized), its bars (the batch bar comes or goes) or
// the column itself (another workspace). Without a main column the
// stylesheet's place holds.
export function use_toast_place(ref, message) {
  useLayoutEffect(() => {
    const toast = ref.current;
    if (!toast || !message || typeof ResizeObserver === 'undefined') return undefined;
    let main = null;
    const resized = new ResizeObserver(() => place());
    const changed = new MutationObserver(() => place());
    function place() {
      const now = document.querySelector('.workspace > main');
      if (now !== main) {
        resized.disconnect();
        changed.disconnect();
        main = now;
        const frame = toast.closest('.app-root');
        if (frame) changed.observe(frame, { childList: true });
        if (main) {
          resized.observe(main);
          changed.observe(main, { childList: true });
          if (main.parentElement) changed.observe(main.parentElement, { childList: true });
        }
      }
      if (!main) {
        toast.style.removeProperty('left');
        toast.style.removeProperty('bottom');
        toast.style.removeProperty('max-width');
        return;
      }
      const tops = [...main.querySelectorAll(BARS)].map((bar) => bar.getBoundingClientRect().top);
      const at = toast_place(main.getBoundingClientRect(), tops.length > 0 ? Math.min(...tops) : null, window.innerHeight);
      toast.style.left = `${at.left}px`;
      toast.style.bottom = `${at.bottom}px`;
      toast.style.maxWidth = `${at.max_width}px`;
    }
    place();
    return () => {
      resized.disconnect();
      changed.disconnect();
    };
  }, [ref, message]);
}
