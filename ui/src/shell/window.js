import { invoke } from './core.js';

// Elements carrying the attribute data-kemrit-drag-region move the window on
// a press and toggle maximisation on a double click (the shell's start-up
// script handles both); these calls do the same from code.
export function getCurrentWindow() {
  return {
    startDragging: () => invoke('plugin:window|start_dragging', {}),
    toggleMaximize: () => invoke('plugin:window|internal_toggle_maximize', {}),
  };
}
