import './trash.css';
import { useState } from 'react';
import ErrorBanner from '../../shared/ErrorBanner.jsx';
import { FolderGlyph, GridGlyph, PictureGlyph, RefreshGlyph, TrashGlyph } from '../../shared/glyphs.jsx';
import { translate } from '../../shared/language.js';
import SidebarEntryName from '../../shared/SidebarEntryName.jsx';
import { DangerConfirm, PreviewDialog } from './TrashDialogs.jsx';
import TrashSections from './TrashSections.jsx';
import { purge_text } from './trash_logic.js';
import { use_trash_actions } from './use_trash_actions.js';
import { use_trash_lists } from './use_trash_lists.js';

// The sidebar's categories; their ids name the sections (trash_logic.js,
// TrashSections).
const CATEGORY_ENTRIES = [
  { id: 'all', label: '全部已删除', glyph: TrashGlyph },
  { id: 'icon-libs', label: '图标库', glyph: GridGlyph },
  { id: 'illu-libs', label: '插画系列', glyph: FolderGlyph },
  { id: 'illu-items', label: '单幅插画', glyph: PictureGlyph },
];

// The trash workspace: removed icon sets, removed illustration series and
// single illustrations, each to preview, restore or delete for good, and the
// whole trash to empty. It reads its lists when it opens and then keeps them
// by its own actions.
export default function TrashView({ language, on_restored_set, on_trash_changed, on_notice }) {
  const t = (label) => translate(language, label);
  const [category, set_category] = useState('all');
  const [error, set_error] = useState('');
  const lists = use_trash_lists({ language, started: () => set_error(''), recount: on_trash_changed });
  const { loading, entries } = lists;
  const trash = use_trash_actions({
    language,
    lists,
    set_error,
    on_restored_set,
    on_trash_changed,
    on_notice,
  });
  const { preview, pending, clear_open, clearing } = trash;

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
  const entry_running = trash.busy_keys.size > 0;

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
              {/* Where the focus goes once the trash is empty. */}
              <h1 className="workspace-heading" tabIndex={-1} data-focus-home>
                {t('回收站')}
              </h1>
              <p className="trash-lead">{t('点击任意条目可预览里面的图标或插画内容，再决定单个恢复或永久删除。')}</p>
            </div>
            {entries.total > 0 && (
              <button
                type="button"
                className="secondary-button trash-purge"
                disabled={entry_running || clearing}
                onClick={trash.open_clear}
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
              actions={trash.entry_actions}
              busy={trash.busy_keys}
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
          busy={clearing || trash.busy_keys.has(preview.entry.key)}
          close={trash.close_preview}
          restore={trash.restore}
          purge={trash.ask_purge}
          banner={banner_in === 'preview' && banner}
        />
      )}
      {pending && (
        <DangerConfirm
          language={language}
          title={`永久删除「${pending.name}」？`}
          text={purge_text(pending)}
          labels={['确认永久删除', '删除中…']}
          running={trash.purging}
          disabled={trash.busy_keys.has(pending.entry.key)}
          close={trash.close_purge}
          confirm={trash.confirm_purge}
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
          close={trash.close_clear}
          confirm={trash.confirm_clear}
          banner={banner_in === 'clear' && banner}
        />
      )}
    </>
  );
}
