import { memo, startTransition, useEffect, useState } from 'react';
import { format_count } from '../../lib/format.js';
import ArtworkImage from '../../shared/ArtworkImage.jsx';
import { FolderGlyph, GridGlyph, PictureGlyph } from '../../shared/glyphs.jsx';
import { translate } from '../../shared/language.js';
import { entries_within, FIRST_STEP, NEXT_STEP } from './trash_logic.js';

// The artwork of a series or a single entry: its own SVG, else its file of
// the page, else a glyph.
export function EntryPicture({ svg, file, fallback: Fallback, size }) {
  if (svg) return <ArtworkImage svg={svg} lazy />;
  if (file) return <ArtworkImage src={`/${file}`} lazy />;
  return <Fallback size={size} />;
}

function RowActions({ language, busy, preview, restore, purge }) {
  const t = (label) => translate(language, label);
  const stop = (action) => (event) => {
    event.stopPropagation();
    action();
  };
  return (
    <div className="trash-actions">
      {preview && (
        <button type="button" className="secondary-button" onClick={stop(preview)}>
          {t('查看')}
        </button>
      )}
      <button type="button" className="secondary-button" disabled={busy} onClick={stop(restore)}>
        {t('恢复')}
      </button>
      <button type="button" className="secondary-button trash-purge" disabled={busy} onClick={stop(purge)}>
        {t('永久删除')}
      </button>
    </div>
  );
}

// A set or series row: a click anywhere opens its preview.
function TrashRow({ language, entry, thumb, name, badge, count, actions, busy }) {
  return (
    <li className="trash-row" data-key={entry.key} data-focus-key={entry.key} onClick={() => actions.preview(entry)}>
      <span className={`trash-thumb trash-thumb-${entry.kind}`}>{thumb}</span>
      <div className="trash-row-text">
        <div className="trash-row-title">
          <span className="trash-name" title={name}>
            {name}
          </span>
          <span className="trash-badge">{badge}</span>
        </div>
        <div className="trash-meta">
          {count && <span>{count}</span>}
          <span className="trash-hint">{`${count ? '· ' : ''}${translate(language, '点击查看内容')}`}</span>
        </div>
      </div>
      <RowActions
        language={language}
        busy={busy}
        preview={() => actions.preview(entry)}
        restore={() => actions.restore(entry)}
        purge={() => actions.purge(entry)}
      />
    </li>
  );
}

function Section({ language, label, count, children }) {
  return (
    <section className="trash-section" aria-label={translate(language, label)}>
      <h2 className="trash-section-heading">
        {translate(language, label)}
        <span className="trash-section-count">{count}</span>
      </h2>
      {children}
    </section>
  );
}

// The sections of the current category: set rows, series rows, single cards.
// actions: preview(entry), restore(entry), purge(entry); busy: the keys of
// the entries with an action running; all_busy: every entry is (the trash is
// being emptied). Rendered again only when one of these changes (a long trash
// must not be rebuilt for a dialog or the rail's count), and put on screen in
// steps: the first screenful at once, the rest over the following frames
// (aria-busy until all are there).
function TrashSections({ language, category, entries, actions, busy, all_busy }) {
  const is_busy = (entry) => all_busy || busy.has(entry.key);
  const t = (label) => translate(language, label);
  const shows = (own) => category === 'all' || category === own;
  const [limit, set_limit] = useState(FIRST_STEP);
  const { sets, series, singles, complete } = entries_within(entries, category, limit);
  useEffect(() => {
    if (complete) return undefined;
    const frame = requestAnimationFrame(() => startTransition(() => set_limit((n) => n + NEXT_STEP)));
    return () => cancelAnimationFrame(frame);
  }, [complete, limit]);
  return (
    <div className="trash-sections" aria-busy={!complete} data-focus-list="trash">
      {shows('icon-libs') && sets.length > 0 && (
        <Section language={language} label="图标库" count={entries.sets.length}>
          <ul className="trash-rows">
            {sets.map((entry) => (
              <TrashRow
                key={entry.key}
                language={language}
                entry={entry}
                thumb={<GridGlyph size={20} />}
                name={entry.name}
                badge={t(entry.custom ? '自定义导入' : '内置图标库')}
                count={`${format_count(entry.count)} ${t('个图标')}`}
                actions={actions}
                busy={is_busy(entry)}
              />
            ))}
          </ul>
        </Section>
      )}
      {shows('illu-libs') && series.length > 0 && (
        <Section language={language} label="插画系列" count={entries.series.length}>
          <ul className="trash-rows">
            {series.map((entry) => (
              <TrashRow
                key={entry.key}
                language={language}
                entry={entry}
                thumb={<EntryPicture svg={entry.preview_svg} file={entry.preview_file} fallback={FolderGlyph} size={20} />}
                name={t(entry.name)}
                badge={t(entry.imported ? '我的导入' : '插画系列')}
                count={entry.count > 0 ? `${format_count(entry.count)} ${t('幅插画')}` : ''}
                actions={actions}
                busy={is_busy(entry)}
              />
            ))}
          </ul>
        </Section>
      )}
      {shows('illu-items') && singles.length > 0 && (
        <Section language={language} label="单幅插画" count={entries.singles.length}>
          <ul className="trash-cards">
            {singles.map((entry) => (
              <li key={entry.key} className="trash-card" data-key={entry.key} data-focus-key={entry.key}>
                <button type="button" className="trash-card-picture" aria-label={`${t('查看')} ${entry.title}`} onClick={() => actions.preview(entry)}>
                  <EntryPicture svg={entry.svg} file={entry.file} fallback={PictureGlyph} size={28} />
                </button>
                <span className="trash-card-title" title={entry.title}>
                  {entry.title}
                </span>
                <span className="trash-badge trash-card-source" title={entry.source}>
                  {entry.source}
                </span>
                <RowActions
                  language={language}
                  busy={is_busy(entry)}
                  restore={() => actions.restore(entry)}
                  purge={() => actions.purge(entry)}
                />
              </li>
            ))}
          </ul>
        </Section>
      )}
    </div>
  );
}

export default memo(TrashSections);
