import { invoke_native, shell_present } from './invoke_native.js';

const THRESHOLD_PX = 6;
const CLICK_SUPPRESS_MS = 450;
let suppress_clicks_until = 0;

// True while the click that ends a drag-out gesture must be ignored.
export function drag_click_suppressed() {
  return performance.now() < suppress_clicks_until;
}

// A new press is a new gesture: its click counts, however soon it follows a
// drag (a quick drag dropped back on the window, then a click on a card).
function end_click_suppression() {
  suppress_clicks_until = 0;
}

// Drags an SVG out of the window as a file: from a press of the primary
// button without modifiers, once the pointer has moved 6 px. The payload
// ({name, svg}, or a promise of it) is asked for at the press, so the native
// drag starts at once when the threshold is crossed.
export function begin_svg_drag_out(event, get_payload) {
  if (!shell_present || event.button !== 0) return;
  if (event.metaKey || event.ctrlKey || event.altKey || event.shiftKey) return;
  const start_x = event.clientX;
  const start_y = event.clientY;
  let payload;
  try {
    payload = Promise.resolve(get_payload());
  } catch {
    payload = Promise.resolve(null);
  }
  payload.catch(() => {});

  const options = { capture: true };
  // The window's own blur only: an element losing the focus to the press
  // reaches capturing window listeners too.
  const on_blur = (blur) => blur.target === blur.currentTarget && stop();
  const stop = () => {
    window.removeEventListener('mousemove', on_move, options);
    window.removeEventListener('mouseup', stop, options);
    window.removeEventListener('blur', on_blur, options);
  };
  function on_move(move) {
    if ((move.buttons & 1) === 0) {
      stop();
      return;
    }
    if (Math.hypot(move.clientX - start_x, move.clientY - start_y) < THRESHOLD_PX) return;
    stop();
    suppress_clicks_until = performance.now() + CLICK_SUPPRESS_MS;
    window.addEventListener('mousedown', end_click_suppression, { capture: true, once: true });
    payload
      .then((value) => {
        if (!value || typeof value.svg !== 'string' || !value.svg.trim()) return undefined;
        return invoke_native('start_svg_drag', { name: String(value.name ?? ''), svg: value.svg });
      })
      .catch(() => {});
  }
  window.addEventListener('mousemove', on_move, options);
  window.addEventListener('mouseup', stop, options);
  window.addEventListener('blur', on_blur, options);
}
