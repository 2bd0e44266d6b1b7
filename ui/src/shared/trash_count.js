import { invoke_native } from './invoke_native.js';
import { create_store } from './store.js';

const trash_count = create_store(0);

export const use_trash_count = trash_count.use;
export const get_trash_count = trash_count.get;

// removed: answer of removed_libraries; trashed: answer of trashed_illustrations.
export function count_trash(removed, trashed) {
  const sets = Array.isArray(removed) ? removed.length : 0;
  const hidden = Array.isArray(trashed?.hiddenIds) ? trashed.hiddenIds.length : 0;
  const imported = Array.isArray(trashed?.imported) ? trashed.imported.length : 0;
  return sets + hidden + imported;
}

// Recounts the trash for the rail's badge; called at start and after every
// move into or out of the trash. A failed list counts as empty.
export async function refresh_trash_count() {
  try {
    const [removed, trashed] = await Promise.all([
      Promise.resolve()
        .then(() => invoke_native('removed_libraries'))
        .catch(() => []),
      Promise.resolve()
        .then(() => invoke_native('trashed_illustrations'))
        .catch(() => ({ hiddenIds: [], imported: [] })),
    ]);
    trash_count.set(count_trash(removed, trashed));
  } catch {
    // anything else leaves the count as it was
  }
}

// Told when an entry leaves the trash from outside the trash screen (the
// toast's undo of a removal): an open trash screen reads its lists again, so
// that it never offers to purge what is no longer in the trash.
const outside_changes = create_store(0);

export function announce_trash_changed() {
  outside_changes.set((n) => n + 1);
}

export const subscribe_trash_changes = outside_changes.subscribe;
