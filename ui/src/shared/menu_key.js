// The keyboard's own ways to a context menu: the context-menu key and
// Shift+F10. Sidebar entries open their menu from the key itself.
export function is_menu_key(event) {
  return event.key === 'ContextMenu' || (event.shiftKey && event.key === 'F10');
}

// WebKitGTK aims the context-menu event of that key at the focused element's
// bottom-left corner, which a rounded entry leaves to the list around it.
// For a contextmenu event on the list itself: the focused entry (matching
// `selector`) it belongs to, when the event has no pointer position or lies
// on that entry's box; else null.
export function focused_entry_of_list(event, selector) {
  const list = event.currentTarget;
  const entry = document.activeElement;
  if (event.target !== list || !(entry instanceof Element) || !list.contains(entry) || !entry.matches(selector)) return null;
  const { clientX: x, clientY: y } = event;
  if (x === 0 && y === 0) return entry;
  const box = entry.getBoundingClientRect();
  return x >= box.left && x <= box.right && y >= box.top && y <= box.bottom ? entry : null;
}
