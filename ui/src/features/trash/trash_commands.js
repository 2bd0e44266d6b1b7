import { load_catalog_file } from '../../shared/illustration_catalog.js';
import { invoke_native } from '../../shared/invoke_native.js';
import { withdraw_undo } from '../../shared/notices.js';
import { EMPTY_TRASHED } from './trash_logic.js';

const list = (value) => (Array.isArray(value) ? value : []);

// A call whose failure counts as `fallback` (invoke_native throws at once
// without the shell).
function quietly(command, fallback) {
  return Promise.resolve()
    .then(() => invoke_native(command))
    .catch(() => fallback);
}

// The four lists of the trash screen, read together; a list that cannot be
// read counts as empty, a catalog that cannot be read as none.
export async function load_trash() {
  const [removed, trashed, imported, catalog] = await Promise.all([
    quietly('removed_libraries', []),
    quietly('trashed_illustrations', EMPTY_TRASHED),
    quietly('imported_illustrations', []),
    load_catalog_file().catch(() => null),
  ]);
  return {
    removed: list(removed),
    trashed: { hiddenIds: list(trashed?.hiddenIds), imported: list(trashed?.imported) },
    imported: list(imported),
    catalog,
  };
}

// Empties the trash one call after another: the removed sets, then every
// hidden id (removed series included), then the trashed imports. The first
// failure ends it and is thrown.
export async function purge_everything({ removed, trashed }) {
  for (const library of list(removed)) {
    await invoke_native('purge_library', { prefix: library.prefix });
    withdraw_undo(library.prefix);
  }
  for (const id of list(trashed?.hiddenIds)) await invoke_native('purge_illustration', { id });
  for (const record of list(trashed?.imported)) await invoke_native('purge_illustration', { id: record.id });
}
