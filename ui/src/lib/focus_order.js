// Where the keyboard's focus goes among the entries of a list or a menu.

// The entry that takes the focus of one that is gone: `keys` are the list's
// entries as they were, `at` the place of the gone one among them, and
// `present` the keys shown now. The next entry still shown, else the nearest
// one before it; null when none is left.
export function neighbour_key(keys, at, present) {
  for (let i = at + 1; i < keys.length; i += 1) if (present.has(keys[i])) return keys[i];
  for (let i = Math.min(at, keys.length) - 1; i >= 0; i -= 1) if (present.has(keys[i])) return keys[i];
  return null;
}

// The item a key moves to among a menu's `count` items from the item at
// `at` (-1 when none has the focus): Down and Up step and wrap around, Home
// and End go to the first and the last; null for any other key.
export function menu_step(key, at, count) {
  if (count <= 0) return null;
  switch (key) {
    case 'ArrowDown':
      return at < 0 ? 0 : (at + 1) % count;
    case 'ArrowUp':
      return at < 0 ? count - 1 : (at - 1 + count) % count;
    case 'Home':
      return 0;
    case 'End':
      return count - 1;
    default:
      return null;
  }
}

// The card an arrow key's page turn gives the focus to on the new page: the
// first going forward, the last going back.
export function page_turn_edge(key) {
  return key === 'ArrowLeft' || key === 'ArrowUp' ? 'last' : 'first';
}
