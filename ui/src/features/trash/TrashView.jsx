import './trash.css';
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { use_on_data_restored } from '../../shared/data_restore.js';
import ErrorBanner from '../../shared/ErrorBanner.jsx';
import { FolderGlyph, GridGlyph, PictureGlyph, RefreshGlyph, TrashGlyph } from '../../shared/glyphs.jsx';
import { invoke_native } from '../../shared/invoke_native.js';
import { translate } from '../../shared/language.js';
import { withdraw_undo } from '../../shared/notices.js';
import SidebarEntryName from '../../shared/SidebarEntryName.jsx';
import { read_stored, storage_keys } from '../../shared/storage_keys.js';
import { on_trash_changed } from '../../shared/trash_count.js';
import { DangerConfirm, PreviewDialog } from './TrashDialogs.jsx';
import TrashSections from './TrashSections.jsx';
import { load_trash, purge_everything } from './trash_commands.js';
import {
  EMPTY_TRASHED,
  ICON_PREVIEW_LIMIT,
  purge_text,
  restored_notice,
  series_preview,
  trash_entries,
  without_illustration,
} from './trash_logic.js';

const CATEGORY_ENTRIES = [
  { id: 'all', label: '全部已删除', glyph: TrashGlyph },
  { id: 'icon-libs', label: '图标库', glyph: GridGlyph },
  { id: 'illu-libs', label: '插画系列', glyph: FolderGlyph },
  { id: 'illu-items', label: '单幅插画', glyph: PictureGlyph },
];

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

// The trash workspace: removed icon sets, removed illustration series and
// single illustrations, each to preview, restore or delete for good, and the
// whole trash to empty. It reads its lists when it opens and then keeps them
// by its own actions.
export default function TrashView({ app }) {
  const { language } = app;
  const t = (label) => translate(language, label);

  const [category, set_category] = useState('all');
  const [loading, set_loading] = useState(true);
  const [error, set_error] = useState('');
  const [removed, set_removed] = useState([]);
  const [trashed, set_trashed] = useState(EMPTY_TRASHED);
  const [imported, set_imported] = useState([]);
  const [catalog, set_catalog] = useState(null);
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
  const preview_ref = useRef(null);
  preview_ref.current = preview;
  const live = useRef(true);

  const apply_lists = useCallback((lists) => {
    set_removed(lists.removed);
    set_trashed(lists.trashed);
    set_imported(lists.imported);
    set_catalog(lists.catalog);
  }, []);

  // Read when the view opens, and again after a backup restore.
  const [reload, set_reload] = useState(0);
  useEffect(() => {
    live.current = true;
    let current = true;
    set_loading(true);
    set_error('');
    performance.mark('kemrit-trash-opened');
    load_trash().then((lists) => {
      if (!current) return;
      performance.mark('kemrit-trash-lists-answered');
      apply_lists(lists);
      set_loading(false);
      // The rail's badge counts what this screen lists, also after changes
      // the page did not make itself.
      app.refresh_trash_count();
    });
    return () => {
      current = false;
      live.current = false;
    };
  }, [apply_lists, reload]);

  // The restored database has its own trash: what was previewed or asked
  // about may be gone.
  use_on_data_restored(() => {
    set_preview(null);
    if (!running.current) {
      set_pending(null);
      set_clear_open(false);
    }
    set_reload((n) => n + 1);
  });

  // A set taken back elsewhere (the toast's undo) must leave these lists.
  useEffect(() => on_trash_changed(() => set_reload((n) => n + 1)), []);

  // bench/trash.py reads these marks: the view mounted, its lists answered,
  // and (here) the lists in the DOM, painted by the next frame.
  useEffect(() => {
    if (!loading) requestAnimationFrame(() => performance.mark('kemrit-trash-painted'));
  }, [loading]);

  // Renames are read again whenever the trashed lists change.
  const renames = useMemo(() => read_stored(storage_keys.illustration_library_names), [trashed]);
  const entries = useMemo(
    () => trash_entries({ removed, trashed, imported, catalog, renames, language }),
    [removed, trashed, imported, catalog, renames, language],
  );

  const close_preview_of = (key) => set_preview((current) => (current?.entry.key === key ? null : current));

  // --- previews ----------------------------------------------------------
  const open_preview = async (entry) => {
    if (entry.kind === 'series') {
      set_preview({ entry, ...series_preview(entry, imported, catalog, language) });
      return;
    }
    if (entry.kind === 'single') {
      set_preview({ entry });
      return;
    }
    set_preview({ entry, icons: [], loading: true });
    const still_shown = () => live.current && preview_ref.current?.entry.key === entry.key;
    try {
      const icons = await invoke_native('removed_library_preview', { prefix: entry.prefix, limit: ICON_PREVIEW_LIMIT });
      performance.mark('kemrit-trash-preview-answered');
      if (!still_shown()) return;
      set_preview((current) =>
        current?.entry.key === entry.key ? { ...current, icons: Array.isArray(icons) ? icons : [], loading: false } : current,
      );
    } catch (failure) {
      if (!still_shown()) return;
      set_error(String(failure));
      set_preview((current) => (current?.entry.key === entry.key ? { ...current, loading: false } : current));
    }
  };

  // --- restore -----------------------------------------------------------
  const restore = async (entry) => {
    if (emptying.current || !busy.begin(entry.key)) return;
    try {
      if (entry.kind === 'library') {
        await invoke_native('restore_library', { prefix: entry.prefix });
        if (live.current) {
          set_removed((list) => list.filter((library) => library.prefix !== entry.prefix));
          close_preview_of(entry.key);
        }
        app.browse.bump_refresh();
        app.refresh_trash_count();
        app.show_toast(`已恢复图标库「${entry.name}」`);
      } else {
        await invoke_native('restore_illustration', { id: entry.id });
        if (live.current) {
          const record = trashed.imported.find((item) => item.id === entry.id);
          set_trashed((current) => without_illustration(current, entry.id));
          // Back among the imports, first, so its series counts it again.
          if (record) set_imported((list) => [record, ...list.filter((item) => item.id !== record.id)]);
          close_preview_of(entry.key);
        }
        app.refresh_trash_count();
        app.show_toast(restored_notice(entry.kind === 'series' ? t(entry.name) : entry.title, language));
      }
    } catch (failure) {
      if (live.current) set_error(String(failure));
    } finally {
      busy.end(entry.key);
    }
  };

  // --- purge -------------------------------------------------------------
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
        if (live.current) set_removed((list) => list.filter((library) => library.prefix !== entry.prefix));
      } else {
        await invoke_native('purge_illustration', { id: entry.id });
        if (live.current) set_trashed((current) => without_illustration(current, entry.id));
      }
      app.refresh_trash_count();
      app.show_toast(`已永久删除「${name}」`);
      if (live.current) {
        close_preview_of(entry.key);
        set_pending(null);
      }
    } catch (failure) {
      if (live.current) set_error(String(failure));
    } finally {
      running.current = false;
      busy.end(entry.key);
      if (live.current) set_purging(false);
    }
  };

  // Escape on the confirmation closes it, or (while its purge runs) the
  // preview behind it.
  const close_purge = () => {
    if (running.current) set_preview(null);
    else set_pending(null);
  };

  // --- empty the trash ---------------------------------------------------
  const confirm_clear = async () => {
    if (running.current || entries.total === 0 || busy.any()) return;
    running.current = true;
    emptying.current = true;
    set_clearing(true);
    try {
      await purge_everything({ removed, trashed });
      if (live.current) {
        set_removed([]);
        set_trashed(EMPTY_TRASHED);
        set_preview(null);
        set_pending(null);
        set_clear_open(false);
      }
      app.refresh_trash_count();
      app.show_toast('回收站已清空');
    } catch (failure) {
      if (live.current) set_error(String(failure));
      // What was purged before the failure is gone: read the lists again.
      const lists = await load_trash();
      if (live.current) apply_lists(lists);
      app.refresh_trash_count();
    } finally {
      running.current = false;
      emptying.current = false;
      if (live.current) set_clearing(false);
    }
  };

  // Stable for the lists, always calling the latest handlers.
  const handlers = useRef(null);
  handlers.current = { preview: open_preview, restore, purge: ask_purge };
  const actions = useMemo(
    () => ({
      preview: (entry) => handlers.current.preview(entry),
      restore: (entry) => handlers.current.restore(entry),
      purge: (entry) => handlers.current.purge(entry),
    }),
    [],
  );

  // The one error banner, in the dialog on top or else in the main area.
  const banner = <ErrorBanner text={error} close={() => set_error('')} close_label="关闭错误" />;
  const banner_in = clear_open ? 'clear' : pending ? 'purge' : preview ? 'preview' : 'main';

  const counts = {
    all: entries.total,
    'icon-libs': entries.sets.length,
    'illu-libs': entries.series.length,
    'illu-items': entries.singles.length,
  };
  const shown_count = category === 'all' ? entries.total : counts[category];
  const entry_running = busy.keys.size > 0;

  return (
    <>
      <aside className="library-sidebar">
        <nav className="trash-sidebar" aria-label="回收站导航">
          <div className="sidebar-head">
            <h2 className="sidebar-heading">{t('回收站')}</h2>
          </div>
          <div className="sidebar-entries">
            {CATEGORY_ENTRIES.map(({ id, label, glyph: Glyph }) => (
              <button
                key={id}
                type="button"
                data-category={id}
                className={`sidebar-entry${category === id ? ' is-active' : ''}`}
                aria-current={category === id || undefined}
                onClick={() => set_category(id)}
              >
                <Glyph size={17} filled={category === id} />
                <SidebarEntryName text={t(label)} />
                <span className="sidebar-count">{counts[id]}</span>
              </button>
            ))}
          </div>
        </nav>
      </aside>
      <div className="workspace">
        <main className="trash-main">
          <header className="trash-heading">
            <div>
              <h1 className="workspace-heading">{t('回收站')}</h1>
              <p className="trash-lead">{t('点击任意条目可预览里面的图标或插画内容，再决定单个恢复或永久删除。')}</p>
            </div>
            {entries.total > 0 && (
              <button
                type="button"
                className="secondary-button trash-purge"
                disabled={entry_running || clearing}
                onClick={() => set_clear_open(true)}
              >
                <TrashGlyph size={15} />
                {t('清空回收站')}
              </button>
            )}
          </header>
          {banner_in === 'main' && banner}
          {loading ? (
            <div className="empty-state trash-loading">
              <RefreshGlyph size={26} className="spin" />
              <p>{t('正在读取回收站…')}</p>
            </div>
          ) : shown_count > 0 ? (
            <TrashSections
              language={language}
              category={category}
              entries={entries}
              actions={actions}
              busy={busy.keys}
              all_busy={clearing}
            />
          ) : (
            <div className="empty-state trash-empty">
              <TrashGlyph size={30} />
              <h2>{t(entries.total === 0 ? '回收站是空的' : '该分类下暂无已删除内容')}</h2>
              <p>{t('删除的图标库、插画系列或自定义插画会暂存在这里，方便随时查看、恢复或彻底清理。')}</p>
            </div>
          )}
        </main>
      </div>
      {preview && (
        <PreviewDialog
          language={language}
          preview={preview}
          busy={clearing || busy.keys.has(preview.entry.key)}
          close={() => set_preview(null)}
          restore={restore}
          purge={ask_purge}
          banner={banner_in === 'preview' && banner}
        />
      )}
      {pending && (
        <DangerConfirm
          language={language}
          title={`永久删除「${pending.name}」？`}
          text={purge_text(pending)}
          labels={['确认永久删除', '删除中…']}
          running={purging}
          disabled={busy.keys.has(pending.entry.key)}
          close={close_purge}
          confirm={confirm_purge}
          banner={banner_in === 'purge' && banner}
        />
      )}
      {clear_open && (
        <DangerConfirm
          language={language}
          title={`清空回收站（共 ${entries.total} 项）？`}
          text="将永久删除回收站中的全部图标库、插画系列与单幅插画，此操作不可撤销。"
          labels={['确认清空', '清空中…']}
          running={clearing}
          disabled={entries.total === 0 || entry_running}
          close={() => running.current || set_clear_open(false)}
          confirm={confirm_clear}
          banner={banner_in === 'clear' && banner}
        />
      )}
    </>
  );
}
