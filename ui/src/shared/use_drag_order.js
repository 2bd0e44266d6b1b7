import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { order_items, reorder_keys } from '../lib/drag_order.js';

function read_order(storage_key) {
  try {
    const value = JSON.parse(window.localStorage.getItem(storage_key) ?? '[]');
    return Array.isArray(value) ? value.filter((entry) => typeof entry === 'string') : [];
  } catch {
    return [];
  }
}

// Above the vertical middle of the element under the pointer: "before".
function side_of(event) {
  const box = event.currentTarget?.getBoundingClientRect?.();
  if (!box) return 'after';
  return event.clientY < box.top + box.height / 2 ? 'before' : 'after';
}

// A list the user reorders by dragging its entries; the order is kept under
// `storage_key` as a JSON array of keys.
export function use_drag_order(storage_key, items, key_of) {
  const [saved, set_saved] = useState(() => read_order(storage_key));
  const [dragging, set_dragging] = useState(null);
  const [mark, set_mark] = useState(null);
  const [just_dropped, set_just_dropped] = useState(null);
  const dragged = useRef(null);
  const key_ref = useRef(key_of);
  key_ref.current = key_of;
  const dropped_timer = useRef(null);

  useEffect(() => () => clearTimeout(dropped_timer.current), []);

  const orderedItems = useMemo(() => order_items(items, saved, (item) => key_ref.current(item)), [items, saved]);
  const ordered_ref = useRef(orderedItems);
  ordered_ref.current = orderedItems;

  const clear_marks = useCallback(() => {
    dragged.current = null;
    set_dragging(null);
    set_mark(null);
  }, []);

  const onDragStart = useCallback((event, key) => {
    dragged.current = key;
    set_dragging(key);
    if (event.dataTransfer) {
      event.dataTransfer.effectAllowed = 'move';
      event.dataTransfer.setData('text/plain', key);
    }
  }, []);

  const onDragOver = useCallback((event, key) => {
    if (dragged.current === null || dragged.current === key) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'move';
    const side = side_of(event);
    set_mark((current) => (current?.key === key && current.side === side ? current : { key, side }));
  }, []);

  const onDrop = useCallback(
    (event, key) => {
      event.preventDefault();
      const from = dragged.current ?? event.dataTransfer?.getData('text/plain') ?? null;
      if (!from || from === key) {
        clear_marks();
        return;
      }
      const keys = ordered_ref.current.map((item) => key_ref.current(item));
      const next = reorder_keys(keys, from, key, side_of(event) === 'before');
      try {
        window.localStorage.setItem(storage_key, JSON.stringify(next));
      } catch {
        // the order holds in memory until the page is left
      }
      set_saved(next);
      clear_marks();
      set_just_dropped(from);
      clearTimeout(dropped_timer.current);
      dropped_timer.current = setTimeout(() => set_just_dropped(null), 320);
    },
    [storage_key, clear_marks],
  );

  const onDragEnd = useCallback(() => clear_marks(), [clear_marks]);

  const itemClass = useCallback(
    (key) =>
      [
        dragging === key && 'is-dragging',
        mark?.key === key && (mark.side === 'before' ? 'drop-before' : 'drop-after'),
        just_dropped === key && 'just-dropped',
      ]
        .filter(Boolean)
        .join(' '),
    [dragging, mark, just_dropped],
  );

  const reloadOrder = useCallback(() => set_saved(read_order(storage_key)), [storage_key]);

  return { orderedItems, onDragStart, onDragOver, onDrop, onDragEnd, itemClass, reloadOrder };
}
