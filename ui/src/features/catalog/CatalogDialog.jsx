import './catalog.css';
import { useVirtualizer } from '@tanstack/react-virtual';
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { format_count } from '../../lib/format.js';
import ErrorBanner from '../../shared/ErrorBanner.jsx';
import { use_focus_trap } from '../../shared/focus_trap.js';
import { CloseGlyph, PlusGlyph, RefreshGlyph, SearchGlyph, TrendGlyph, UploadGlyph } from '../../shared/glyphs.jsx';
import { shell_present } from '../../shared/invoke_native.js';
import { pick, translate } from '../../shared/language.js';
import { use_dialog_error_place } from '../../shared/notices.js';
import LibraryLogo from '../../shared/LibraryLogo.jsx';
import { use_select_value } from '../../shared/select_value.js';
import { create_store } from '../../shared/store.js';
import {
  entry_text,
  filter_catalog,
  GITHUB_STATS_DATE,
  row_button,
  sort_catalog,
  stats_of,
  status_text,
} from './catalog_logic.js';

// Marks for the catalog benchmark, set once the frame that shows the change
// has been painted (a task queued from its animation frame runs after it).
function mark_after_paint(name) {
  requestAnimationFrame(() => setTimeout(() => performance.mark(name), 0));
}

// The filter and the order of the list. Kept for the page's life, so that
// the next opening shows the same; a store of its own, so that a keystroke
// renders the dialog alone.
const list_view = create_store({ query: '', sort: 'stars' });
const set_query = (query) => list_view.set((view) => ({ ...view, query }));
const set_sort = (sort) => list_view.set((view) => ({ ...view, sort }));

// A text of catalog_logic: a dictionary label or a text with its twin.
function say(language, text) {
  if (!text) return '';
  return text.label !== undefined ? translate(language, text.label) : pick(language, text.zh, text.en);
}

// Rows have one height, so that the list shows only those in view: a full
// catalog of some 300 sets paints at once and filters within a frame.
const ROW_HEIGHT = 68;
const OVERSCAN_ROWS = 4;

const CatalogRow = memo(function CatalogRow({ language, entry, installed, status, installing, checking, install, check, top }) {
  const name = entry_text(entry.name) || entry.prefix;
  const licence = entry_text(entry.license);
  const stats = stats_of(entry.prefix);
  const shown_status = installed ? status_text(status) : null;
  const activity = stats || (installed && status && status !== 'checking');
  const button = row_button({ installed, status, installing: Boolean(installing), checking, this_installing: installing === entry.prefix });
  const label = say(language, button.text);
  const Glyph = button.glyph === 'plus' && !button.spinning ? PlusGlyph : RefreshGlyph;
  return (
    <li className="catalog-row" data-prefix={entry.prefix} style={{ transform: `translateY(${top}px)` }}>
      <LibraryLogo prefix={entry.prefix} />
      <div className="catalog-row-text">
        <span className="catalog-row-name">{name}</span>
        <span className="catalog-row-meta">
          {`${format_count(entry.count)} ${translate(language, '个图标')} · ${licence || pick(language, '查看来源许可', 'View license')}`}
        </span>
        {activity && (
          <span className="catalog-row-activity">
            {stats && (
              <span className="catalog-stars" title={`GitHub ${stats.repository} · ${GITHUB_STATS_DATE} · ${stats.pushed}`}>
                <TrendGlyph size={13} />
                {`${format_count(stats.stars)} Stars`}
              </span>
            )}
            {shown_status && <span className={`catalog-status is-${status}`}>{say(language, shown_status)}</span>}
          </span>
        )}
      </div>
      <button
        type="button"
        className={installed ? 'secondary-button' : 'primary-button'}
        aria-label={`${label} ${name}`}
        disabled={button.disabled}
        onClick={() => (button.action === 'check' ? check(entry.prefix) : install(entry.prefix))}
      >
        <Glyph size={14} className={button.spinning ? 'spin' : undefined} />
        {label}
      </button>
    </li>
  );
});

// The online catalog of icon sets, with the import of local SVG files as a
// custom set. Open while App holds a catalog (an empty one while loading).
// `sets`: the installed icon sets; `catalog` and `updates`: the two parts of
// use_icon_set_actions.
export default function CatalogDialog({ language, sets, catalog, updates }) {
  const dialog = useRef(null);
  const chooser = useRef(null);
  use_focus_trap(dialog, true);
  use_dialog_error_place('catalog');

  const installed = useMemo(() => new Set(sets.map((set) => set.prefix)), [sets]);
  const view = list_view.use();
  const [sort_select] = use_select_value(view.sort);
  const sorted = useMemo(() => sort_catalog(catalog.entries ?? [], view.sort), [catalog.entries, view.sort]);
  const shown = useMemo(() => filter_catalog(sorted, view.query), [sorted, view.query]);
  const catalog_size = catalog.entries?.length ?? 0;
  const [frame, set_frame] = useState(null);
  const virtualizer = useVirtualizer({
    count: shown.length,
    getScrollElement: () => frame,
    estimateSize: () => ROW_HEIGHT,
    overscan: OVERSCAN_ROWS,
  });
  // Another filter or order starts from the top of the list.
  useEffect(() => {
    if (frame) frame.scrollTop = 0;
  }, [frame, view.query, view.sort]);
  const import_locked = catalog.importing || !shell_present;

  useLayoutEffect(() => {
    if (catalog_size > 0) mark_after_paint('kemrit-catalog-painted');
  }, [catalog.entries, catalog_size]);
  const typed = useRef(false);
  useLayoutEffect(() => {
    if (!typed.current) return;
    typed.current = false;
    performance.mark('kemrit-catalog-filter-committed');
    mark_after_paint('kemrit-catalog-filtered');
  }, [shown]);

  const close = catalog.close_catalog;
  const reset_chooser = () => {
    if (chooser.current) chooser.current.value = '';
  };

  return (
    <div className="dialog-shade" onMouseDown={(event) => event.target === event.currentTarget && close()}>
      <section ref={dialog} className="page-dialog catalog-dialog" role="dialog" aria-modal="true" aria-label="添加图标库">
        <header className="page-dialog-header">
          <h2>{translate(language, '添加图标库')}</h2>
          <button
            type="button"
            className="icon-button"
            aria-label={pick(language, '关闭图标库目录', 'Close icon catalog')}
            title={pick(language, '关闭图标库目录', 'Close icon catalog')}
            onClick={close}
          >
            <CloseGlyph />
          </button>
        </header>
        <div className="catalog-import">
          <input
            type="text"
            className="text-field"
            aria-label={pick(language, '自定义图标库名称', 'Custom library name')}
            placeholder={pick(language, '导入本地 SVG：输入自定义库名（如 品牌图标）', 'Import local SVGs: custom library name (e.g. Brand Icons)')}
            maxLength={60}
            value={catalog.custom_set_name}
            disabled={import_locked}
            onChange={(event) => catalog.set_custom_set_name(event.target.value)}
          />
          <input
            ref={chooser}
            type="file"
            multiple
            accept=".svg,image/svg+xml"
            aria-label={pick(language, '选择本地 SVG 图标文件', 'Choose local SVG files')}
            hidden
            onChange={(event) => catalog.import_custom_files(event.target.files, reset_chooser)}
          />
          <button type="button" className="secondary-button" disabled={import_locked} onClick={() => chooser.current?.click()}>
            {catalog.importing ? <RefreshGlyph size={14} className="spin" /> : <UploadGlyph size={14} />}
            {catalog.importing ? pick(language, '正在导入…', 'Importing…') : pick(language, '导入本地 SVG', 'Import Local SVGs')}
          </button>
        </div>
        <div className="catalog-tools">
          <label className="search-box catalog-search">
            <SearchGlyph size={16} />
            <input
              type="search"
              aria-label={pick(language, '搜索图标库，例如 Lucide、Tabler', 'Search icon libraries, e.g. Lucide, Tabler')}
              placeholder={pick(language, '搜索图标库，例如 Lucide、Tabler', 'Search icon libraries, e.g. Lucide, Tabler')}
              value={view.query}
              onChange={(event) => {
                typed.current = true;
                performance.mark('kemrit-catalog-filter-input', { startTime: event.timeStamp });
                set_query(event.target.value);
              }}
            />
          </label>
          <label className="catalog-sort">
            <span>{pick(language, '排序', 'Sort')}</span>
            <select ref={sort_select} className="select-field" defaultValue={view.sort} onChange={(event) => set_sort(event.target.value)}>
              <option value="stars">{pick(language, 'GitHub 热度', 'GitHub Stars')}</option>
              <option value="name">{pick(language, '名称', 'Name')}</option>
            </select>
          </label>
        </div>
        <ErrorBanner place="catalog" />
        <div ref={set_frame} className="catalog-list-frame">
          {catalog.loading ? (
            <div className="catalog-note">
              <RefreshGlyph size={22} className="spin" />
              <span>{pick(language, '正在获取图标库目录…', 'Loading icon catalog…')}</span>
            </div>
          ) : catalog_size === 0 ? (
            <div className="catalog-note">
              <button type="button" className="secondary-button" onClick={catalog.open_catalog}>
                <RefreshGlyph size={14} />
                {pick(language, '重新加载目录', 'Reload Catalog')}
              </button>
            </div>
          ) : shown.length === 0 ? (
            <div className="catalog-note">{pick(language, '没有找到匹配的图标库', 'No matching icon libraries')}</div>
          ) : (
            <ul className="catalog-list" style={{ height: virtualizer.getTotalSize() }}>
              {virtualizer.getVirtualItems().map(({ index, start }) => {
                const entry = shown[index];
                return (
                  <CatalogRow
                    key={entry.prefix}
                    top={start}
                    language={language}
                    entry={entry}
                    installed={installed.has(entry.prefix)}
                    status={updates.set_status[entry.prefix]}
                    installing={updates.installing}
                    checking={updates.checks_running.has(entry.prefix)}
                    install={updates.install_icon_set}
                    check={updates.check_icon_set_update}
                  />
                );
              })}
            </ul>
          )}
        </div>
      </section>
    </div>
  );
}
