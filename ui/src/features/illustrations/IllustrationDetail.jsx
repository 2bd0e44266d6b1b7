import { useMemo, useState } from 'react';
import { apply_recolor, dominant_colors } from '../../lib/svg/recolor.js';
import ArtworkImage from '../../shared/ArtworkImage.jsx';
import { use_brand_colors } from '../../shared/brand_colors.js';
import { ChevronRightGlyph, CopyGlyph, DownloadGlyph, FolderGlyph, PaletteGlyph, PlusGlyph, StarGlyph } from '../../shared/glyphs.jsx';
import { shell_present } from '../../shared/invoke_native.js';
import { translate } from '../../shared/language.js';
import PreviewBackgrounds from '../../shared/PreviewBackgrounds.jsx';
import { read_stored, storage_keys, write_stored } from '../../shared/storage_keys.js';
import { shown_tags, shown_title } from './illustrations_logic.js';

const upper = (colour) => String(colour).toUpperCase();

// The recolour panel: one swatch per dominant colour, the brand colours, and
// the button that saves the target's colour as a brand colour.
function RecolorPanel({ language, swatches, recolor, target, choose_target, map_colour, reset, save_target, notify_saved }) {
  const { brandColors, addBrandColor, removeBrandColor } = use_brand_colors();
  const changed = Object.keys(recolor).length > 0;
  return (
    <section className="detail-section recolor-panel" aria-label={translate(language, '主题换色')}>
      <div className="recolor-head">
        <h3 className="detail-label">
          <PaletteGlyph size={14} />
          {translate(language, '主题换色')}
        </h3>
        {changed && (
          <button type="button" className="link-button" onClick={reset}>
            {translate(language, '还原原色')}
          </button>
        )}
      </div>
      <div className="recolor-swatches">
        {swatches.map((source) => {
          const shown = recolor[source] ?? source;
          const classes = ['recolor-swatch', recolor[source] && 'changed', source === target && 'is-target'].filter(Boolean).join(' ');
          return (
            <span key={source} className={classes} title={`替换颜色 ${upper(source)} → ${upper(shown)}`}>
              <button type="button" className="recolor-chip" style={{ background: shown }} aria-label={`替换颜色 ${upper(source)} → ${upper(shown)}`} onClick={() => choose_target(source)} />
              <input
                type="color"
                aria-label={`替换主色 ${upper(source)}`}
                value={shown}
                onChange={(event) => map_colour(source, event.target.value.toLowerCase(), true)}
              />
            </span>
          );
        })}
      </div>
      <div className="brand-row">
        <span className="detail-label">{translate(language, '品牌色')}</span>
        {brandColors.map((colour) => (
          <button
            key={colour}
            type="button"
            className="swatch brand-dot"
            style={{ background: colour }}
            title={`${translate(language, '点击套用品牌色')} ${upper(colour)}（右键移除）`}
            aria-label={`${translate(language, '点击套用品牌色')} ${upper(colour)}`}
            onClick={() => target && map_colour(target, colour, false)}
            onContextMenu={(event) => {
              event.preventDefault();
              removeBrandColor(colour);
            }}
          />
        ))}
        <button
          type="button"
          className="swatch swatch-add"
          title={translate(language, '将当前选中色存入品牌色板')}
          aria-label={translate(language, '将当前选中色存入品牌色板')}
          disabled={!target}
          onClick={() => {
            if (addBrandColor(save_target())) notify_saved();
          }}
        >
          <PlusGlyph size={13} />
        </button>
      </div>
    </section>
  );
}

// The detail of the selected illustration. `svg` is its text and recolouring
// (use_illustration_svg), `actions` what its buttons do.
export default function IllustrationDetail({ language, item, license_line, favorite, favorites_loaded, busy, svg, actions, browse_bar }) {
  const english = language === 'en';
  const { text, recolor, target_choice } = svg;
  const [preview_bg, set_preview_bg_state] = useState(() => read_stored(storage_keys.illustration_preview_bg));
  const set_preview_bg = (value) => {
    set_preview_bg_state(value);
    write_stored(storage_keys.illustration_preview_bg, value);
  };
  const swatches = useMemo(() => (text ? dominant_colors(text) : []), [text]);
  const target = swatches.includes(target_choice) ? target_choice : (swatches[0] ?? null);
  const changed = Object.keys(recolor).length > 0;
  const recoloured = useMemo(() => (changed && text ? apply_recolor(text, recolor) : null), [changed, text, recolor]);
  const tags = shown_tags(item.tags, language);

  return (
    <aside className="detail-panel illustration-detail" aria-label={translate(language, '插画详情')}>
      <header className="detail-header">
        <h2>{translate(language, '插画详情')}</h2>
        <button type="button" className="collapse-button" data-illustration-collapse title={`${translate(language, '收起')} (Esc)`} onClick={actions.collapse}>
          {translate(language, '收起')}
          <ChevronRightGlyph size={14} />
        </button>
      </header>
      <div className="detail-scroll">
        <div className={`illustration-preview preview--${preview_bg}`}>
          <PreviewBackgrounds label="插画预览底板" value={preview_bg} choose={set_preview_bg} />
          {recoloured !== null ? (
            <ArtworkImage className="illustration-preview-image" svg={recoloured} />
          ) : item.file ? (
            <ArtworkImage className="illustration-preview-image" src={`/${item.file}`} />
          ) : (
            <ArtworkImage className="illustration-preview-image" svg={item.svg} />
          )}
        </div>
        <div className="detail-identity">
          <h3 className="detail-name">{shown_title(item, language)}</h3>
          <p className="detail-source">{license_line}</p>
        </div>
        <div className="detail-row">
          <button
            type="button"
            className={`favorite-button${favorite ? ' is-on' : ''}`}
            aria-pressed={favorite}
            disabled={!shell_present || !favorites_loaded || busy}
            onClick={actions.toggle_favorite}
          >
            <StarGlyph size={15} filled={favorite} />
            {translate(language, favorite ? '已收藏' : '收藏')}
          </button>
          <button type="button" className="secondary-button" disabled={!actions.add_to_project} onClick={actions.add_to_project ?? undefined}>
            <FolderGlyph size={15} />
            {translate(language, '加入项目')}
          </button>
        </div>
        {swatches.length > 0 && (
          <RecolorPanel
            language={language}
            swatches={swatches}
            recolor={recolor}
            target={target}
            choose_target={svg.choose_target}
            map_colour={svg.map_colour}
            reset={svg.reset_colours}
            save_target={() => recolor[target] ?? target}
            notify_saved={() => actions.notify(english ? 'Saved to brand palette' : '已存入品牌色板')}
          />
        )}
        {tags.length > 0 && (
          <div className="illustration-tags">
            {tags.map(({ tag, label }) => (
              <button key={label} type="button" className="chip" onClick={() => actions.search_tag(tag)}>
                {label}
              </button>
            ))}
          </div>
        )}
        <section className="detail-actions">
          {browse_bar}
          <button type="button" className="secondary-button" disabled={busy || !shell_present} onClick={actions.copy_png}>
            <CopyGlyph size={15} />
            {translate(language, '复制高清 PNG')}
          </button>
          <div className="primary-actions">
            <button type="button" className="secondary-button" disabled={busy || !shell_present} onClick={actions.copy_svg}>
              <CopyGlyph size={15} />
              {translate(language, '复制 SVG')}
            </button>
            <button type="button" className="primary-button" disabled={busy || !shell_present} onClick={actions.export_svg}>
              <DownloadGlyph size={15} />
              {translate(language, '导出 SVG')}
            </button>
          </div>
        </section>
      </div>
    </aside>
  );
}
