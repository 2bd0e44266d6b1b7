import { useCallback, useEffect, useEffectEvent, useMemo, useState } from 'react';
import { use_on_data_restored } from '../../shared/data_restore.js';
import { read_stored, storage_keys } from '../../shared/storage_keys.js';
import { subscribe_trash_changes as on_outside_change } from '../../shared/trash_count.js';
import { load_trash } from './trash_commands.js';
import { EMPTY_TRASHED, trash_entries } from './trash_logic.js';

// The trash screen's lists: read when it opens, again after a backup restore
// or a change made outside the screen, and otherwise kept by the screen's own
// actions; with the entries they make. `started()` runs as a read begins;
// `recount()` counts the rail's badge again whenever the lists are in: it
// counts what this screen lists, also after changes the page did not make
// itself.
export function use_trash_lists({ language, started, recount }) {
  const [loading, set_loading] = useState(true);
  const [removed, set_removed] = useState([]);
  const [trashed, set_trashed] = useState(EMPTY_TRASHED);
  const [imported, set_imported] = useState([]);
  const [catalog, set_catalog] = useState(null);
  const [reload, set_reload] = useState(0);

  const apply_lists = useCallback((lists) => {
    set_removed(lists.removed);
    set_trashed(lists.trashed);
    set_imported(lists.imported);
    set_catalog(lists.catalog);
  }, []);

  const report_started = useEffectEvent(() => started());
  const report_loaded = useEffectEvent(() => recount());
  useEffect(() => {
    let current = true;
    set_loading(true);
    report_started();
    performance.mark('kemrit-trash-opened');
    load_trash().then((lists) => {
      if (!current) return;
      performance.mark('kemrit-trash-lists-answered');
      apply_lists(lists);
      set_loading(false);
      report_loaded();
    });
    return () => {
      current = false;
    };
  }, [apply_lists, reload]);

  // The restored database has its own trash.
  use_on_data_restored(() => set_reload((n) => n + 1));
  // A set taken back elsewhere (the toast's undo) must leave these lists.
  useEffect(() => on_outside_change(() => set_reload((n) => n + 1)), []);

  // bench/trash.py reads these marks: the view mounted, its lists answered,
  // and (here) the lists in the DOM, painted by the next frame.
  useEffect(() => {
    if (!loading) requestAnimationFrame(() => performance.mark('kemrit-trash-painted'));
  }, [loading]);

  // Renames are read again whenever the trashed lists change.
  // eslint-disable-next-line react-hooks/exhaustive-deps -- `trashed` is when to read them again, not what they are read from
  const renames = useMemo(() => read_stored(storage_keys.illustration_library_names), [trashed]);
  const entries = useMemo(
    () => trash_entries({ removed, trashed, imported, catalog, renames, language }),
    [removed, trashed, imported, catalog, renames, language],
  );

  return { loading, removed, set_removed, trashed, set_trashed, imported, set_imported, catalog, apply_lists, entries };
}
