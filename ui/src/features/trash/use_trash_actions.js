import { useCallback, useMemo, useRef, useState } from 'react';
import { use_on_data_restored } from '../../shared/data_restore.js';
import { invoke_native } from '../../shared/invoke_native.js';
import { translate } from '../../shared/language.js';
import { withdraw_undo } from '../../shared/notices.js';
import { use_mounted } from '../../shared/use_mounted.js';
import { load_trash, purge_everything } from './trash_commands.js';
import { EMPTY_TRASHED, ICON_PREVIEW_LIMIT, restored_notice, series_preview, without_illustration } from './trash_logic.js';

// A set of keys, as state, with a ref that answers at once (a second click
// in the same frame must not start a second action).
function use_busy_keys() {
  const [keys, set_keys] = useState(() => new Set());
  const held = useRef(new Set());
  const begin = useCallback((key) => {
    if (held.current.has(key)) return false;
    held.current.add(key);
    set_keys(new Set(held.current));
    return true;
  }, []);
  const end = useCallback((key) => {
    held.current.delete(key);
    set_keys(new Set(held.current));
  }, []);
  const any = useCallback(() => held.current.size > 0, []);
  return { begin, end, any, keys };
}

// What the trash screen does with its entries: preview, restore, delete for
// good (after a question) and empty the whole trash. `lists` are the screen's
// lists (use_trash_lists); failures go to `set_error`. Then
// `on_restored_set` (an icon set is back), the rail's count and `on_notice`
// (the page's toast).
export function use_trash_actions({ language, lists, set_error, on_restored_set, on_trash_changed, on_notice }) {
  const t = (label) => translate(language, label);
  const { entries, removed, set_removed, trashed, set_trashed, imported, set_imported, catalog } = lists;
  const [preview, set_preview] = useState(null);
  const [pending, set_pending] = useState(null);
  const [purging, set_purging] = useState(false);
  const [clear_open, set_clear_open] = useState(false);
  const [clearing, set_clearing] = useState(false);
  const busy = use_busy_keys();
  // A purge or the emptying runs (one at a time: each has its modal question).
  const running = useRef(false);
  // Emptying purges every entry: it waits for the restores and purges of
  // single entries to end, and none starts while it runs. Different entries
  // still run side by side.
  const emptying = useRef(false);
  // The entry previewed now, for an answer that comes after a newer click.
  const previewed = useRef(null);
  const mounted = use_mounted();

  const show_preview = (next) => {
    previewed.current = typeof next === 'function' ? next(previewed.current) : next;
    set_preview(previewed.current);
  };

  // What was previewed or asked about may be gone from a restored database.
  use_on_data_restored(() => {
    show_preview(null);
    if (!running.current) {
      set_pending(null);
      set_clear_open(false);
    }
  });

  const close_preview_of = (key) => show_preview((current) => (current?.entry.key === key ? null : current));

  const open_preview = async (entry) => {
    if (entry.kind === 'series') {
      show_preview({ entry, ...series_preview(entry, imported, catalog, language) });
      return;
    }
    if (entry.kind === 'single') {
      show_preview({ entry });
      return;
    }
    show_preview({ entry, icons: [], loading: true });
    const still_shown = () => mounted.current && previewed.current?.entry.key === entry.key;
    try {
      const icons = await invoke_native('removed_library_preview', { prefix: entry.prefix, limit: ICON_PREVIEW_LIMIT });
      performance.mark('kemrit-trash-preview-answered');
      if (!still_shown()) return;
      show_preview((current) =>
        current?.entry.key === entry.key ? { ...current, icons: Array.isArray(icons) ? icons : [], loading: false } : current,
      );
    } catch (failure) {
      if (!still_shown()) return;
      set_error(String(failure));
      show_preview((current) => (current?.entry.key === entry.key ? { ...current, loading: false } : current));
    }
  };

  const restore = async (entry) => {
    if (emptying.current || !busy.begin(entry.key)) return;
    try {
      if (entry.kind === 'library') {
        await invoke_native('restore_library', { prefix: entry.prefix });
        if (mounted.current) {
          set_removed((list) => list.filter((library) => library.prefix !== entry.prefix));
          close_preview_of(entry.key);
        }
        on_restored_set();
        on_trash_changed();
        on_notice(`已恢复图标库「${entry.name}」`);
      } else {
        await invoke_native('restore_illustration', { id: entry.id });
        if (mounted.current) {
          const record = trashed.imported.find((item) => item.id === entry.id);
          set_trashed((current) => without_illustration(current, entry.id));
          // Back among the imports, first, so its series counts it again.
          if (record) set_imported((list) => [record, ...list.filter((item) => item.id !== record.id)]);
          close_preview_of(entry.key);
        }
        on_trash_changed();
        on_notice(restored_notice(entry.kind === 'series' ? t(entry.name) : entry.title, language));
      }
    } catch (failure) {
      if (mounted.current) set_error(String(failure));
    } finally {
      busy.end(entry.key);
    }
  };

  const ask_purge = (entry) =>
    set_pending({
      entry,
      kind: entry.kind,
      name: entry.kind === 'library' ? entry.name : entry.kind === 'series' ? t(entry.name) : entry.title,
      custom: entry.kind === 'library' && entry.custom,
      imported: entry.kind === 'single' && entry.imported,
    });

  const confirm_purge = async () => {
    if (!pending || running.current || emptying.current || !busy.begin(pending.entry.key)) return;
    running.current = true;
    set_purging(true);
    const { entry, name } = pending;
    try {
      if (entry.kind === 'library') {
        await invoke_native('purge_library', { prefix: entry.prefix });
        withdraw_undo(entry.prefix);
        if (mounted.current) set_removed((list) => list.filter((library) => library.prefix !== entry.prefix));
      } else {
        await invoke_native('purge_illustration', { id: entry.id });
        if (mounted.current) set_trashed((current) => without_illustration(current, entry.id));
      }
      on_trash_changed();
      on_notice(`已永久删除「${name}」`);
      if (mounted.current) {
        close_preview_of(entry.key);
        set_pending(null);
      }
    } catch (failure) {
      if (mounted.current) set_error(String(failure));
    } finally {
      running.current = false;
      busy.end(entry.key);
      if (mounted.current) set_purging(false);
    }
  };

  // Escape on the confirmation closes it, or (while its purge runs) the
  // preview behind it.
  const close_purge = () => {
    if (running.current) show_preview(null);
    else set_pending(null);
  };

  const confirm_clear = async () => {
    if (running.current || entries.total === 0 || busy.any()) return;
    running.current = true;
    emptying.current = true;
    set_clearing(true);
    try {
      await purge_everything({ removed, trashed });
      if (mounted.current) {
        set_removed([]);
        set_trashed(EMPTY_TRASHED);
        show_preview(null);
        set_pending(null);
        set_clear_open(false);
      }
      on_trash_changed();
      on_notice('回收站已清空');
    } catch (failure) {
      if (mounted.current) set_error(String(failure));
      // What was purged before the failure is gone: read the lists again.
      const read = await load_trash();
      if (mounted.current) lists.apply_lists(read);
      on_trash_changed();
    } finally {
      running.current = false;
      emptying.current = false;
      if (mounted.current) set_clearing(false);
    }
  };

  // Stable for the lists, always calling the latest handlers.
  const handlers = useRef(null);
  handlers.current = { preview: open_preview, restore, purge: ask_purge };
  const entry_actions = useMemo(
    () => ({
      preview: (entry) => handlers.current.preview(entry),
      restore: (entry) => handlers.current.restore(entry),
      purge: (entry) => handlers.current.purge(entry),
    }),
    [],
  );

  return {
    entry_actions,
    busy_keys: busy.keys,
    preview,
    close_preview: () => show_preview(null),
    restore,
    ask_purge,
    pending,
    purging,
    confirm_purge,
    close_purge,
    clear_open,
    open_clear: () => set_clear_open(true),
    close_clear: () => running.current || set_clear_open(false),
    clearing,
    confirm_clear,
  };
}
