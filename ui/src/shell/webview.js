import { listen } from './core.js';

// Files dragged onto the window: handler receives { payload } with
// payload.type "enter" | "over" | "drop" | "leave", `paths` (absolute) on
// "enter" and "drop", and `position` { x, y }.
export function getCurrentWebview() {
  return {
    onDragDropEvent: (handler) => listen('kemrit://drag-drop', handler),
  };
}
