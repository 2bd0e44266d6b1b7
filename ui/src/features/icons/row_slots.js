// Which row element ("slot") shows each row of the virtualised grid. A row
// keeps its slot while it stays in range; a row coming into range takes the
// slot of one that left, so its cards and their elements are reused instead
// of built anew. Slots are numbered from 0, and a number is given out anew
// only when no slot is free.
//
// `previous`: Map from row index to slot; `indexes`: the row indexes in
// range now, ascending. Answers the new Map, in the order of `indexes`.
export function assign_row_slots(previous, indexes) {
  const wanted = new Set(indexes);
  const next = new Map();
  const free = [];
  for (const [index, slot] of previous) {
    if (!wanted.has(index)) free.push(slot);
  }
  // The slot a row leaves at one end goes to the row coming in at the other.
  free.sort((a, b) => a - b);
  const taken = new Set();
  for (const index of indexes) {
    if (previous.has(index)) taken.add(previous.get(index));
  }
  let fresh = 0;
  for (const index of indexes) {
    let slot = previous.get(index);
    if (slot === undefined) {
      if (free.length > 0) {
        slot = free.shift();
      } else {
        while (taken.has(fresh)) fresh += 1;
        slot = fresh;
      }
      taken.add(slot);
    }
    next.set(index, slot);
  }
  return next;
}
