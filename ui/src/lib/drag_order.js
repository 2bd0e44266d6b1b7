// Items in the user's saved order: items both in the order compare by their
// positions, one in the order comes before one that is not, and the rest
// keep their given order.
export function order_items(items, saved, key_of) {
  if (!saved.length) return items;
  const position = new Map(saved.map((key, i) => [key, i]));
  const rank = (item) => position.get(key_of(item)) ?? Infinity;
  return items
    .map((item, i) => [item, i])
    .sort(([a, i], [b, j]) => {
      const ra = rank(a);
      const rb = rank(b);
      if (ra !== rb) return ra < rb ? -1 : 1;
      return i - j;
    })
    .map(([item]) => item);
}

// The order after a drop: the shown keys without the dragged one, which goes
// before or after the target. Keys no longer shown leave the order.
export function reorder_keys(keys, dragged, target, before) {
  const rest = keys.filter((key) => key !== dragged);
  const at = rest.indexOf(target);
  if (at < 0) return [...rest, dragged];
  rest.splice(before ? at : at + 1, 0, dragged);
  return rest;
}
