import './detail.css';
import { useEffect, useLayoutEffect, useMemo, useRef } from 'react';
import { export_formats_for } from '../../lib/icon_exports.js';
import { svg_data_url } from '../../lib/svg/data_url.js';
import { apply_stroke_width, build_icon_svg, icon_svg_text, stroke_in_viewbox } from '../../lib/svg/icon_svg.js';
import { render_png_or_ico } from '../../lib/svg/raster.js';
import { ChevronRightGlyph, CopyGlyph, DownloadGlyph, FolderGlyph, StarGlyph } from '../../shared/glyphs.jsx';
import { take_carried_focus } from '../../shared/focus_return.js';
import { copy_icon_svg, copy_icon_variant, has_strokes, icon_asset, toggle_icon_favorite } from '../../shared/icon_actions.js';
import { focus_chosen_card_or_search } from '../../shared/icon_focus.js';
import {
  effective_stroke,
  EXPORT_SIZES,
  follow_selected_library,
  get_icon_prefs,
  set_export_format,
  set_exporting,
  set_icon_color,
  set_icon_size,
  set_preview_bg,
  set_stroke_choice,
  set_use_current_color,
  STRIP_SIZES,
  use_icon_prefs,
} from '../../shared/icon_prefs.js';
import { pick, translate } from '../../shared/language.js';
import { note_icon_use } from '../../shared/library_use.js';
import { show_error, show_toast } from '../../shared/notices.js';
import PreviewBackgrounds from '../../shared/PreviewBackgrounds.jsx';
import AliasEditor from './AliasEditor.jsx';
import ColorControl from './ColorControl.jsx';
import StrokeControl from './StrokeControl.jsx';

// The preview images: shown as <img>, so they skip the sanitiser that every
// text leaving the page goes through.
function preview_url(icon, colour, size, stroke, display) {
  const text = icon_svg_text(icon, colour, display);
  return svg_data_url(stroke === null ? text : apply_stroke_width(text, stroke_in_viewbox(icon, stroke, size)));
}

// Saves the selected icon as a file at the path the save dialog returns.
async function export_icon_file(icon, format) {
  const prefs = get_icon_prefs();
  if (!icon || prefs.exporting) return;
  set_exporting(true);
  try {
    const upper = format.toUpperCase();
    const { save } = await import('../../shell/dialog.js');
    const path = await save({ defaultPath: `${icon.library}-${icon.name}.${format}`, filters: [{ name: upper, extensions: [format] }] });
    if (typeof path !== 'string' || path === '') return;
    const svg = build_icon_svg(icon, prefs.color, prefs.size, effective_stroke(prefs, icon, has_strokes(icon)));
    const { writeFile, writeTextFile } = await import('../../shell/fs.js');
    if (format === 'svg') await writeTextFile(path, svg);
    else await writeFile(path, await render_png_or_ico(svg, prefs.size, format));
    note_icon_use(icon, 'export');
    show_toast(`${upper} 已导出`);
  } catch (error) {
    show_error(String(error));
  } finally {
    set_exporting(false);
  }
}

// The panel of `selection.selected_icon` (`selection`: the icons workspace's
// selected icon, use_icon_browse); `bump_refresh()` loads the icon results
// again after a change of the icon. `add_to_project(targets)` opens the
// add-to-project dialog; `project_context` is the bar of the project assets
// are picked for.
export default function IconDetailPanel({ language, selection, bump_refresh, add_to_project: open_add_to_project, project_context }) {
  const icon = selection.selected_icon;
  const prefs = use_icon_prefs();
  const strokes = useMemo(() => has_strokes(icon), [icon]);
  const stroke = effective_stroke(prefs, icon, strokes);
  const formats = export_formats_for(icon.library);

  useEffect(() => follow_selected_library(icon.library), [icon.library]);
  // Built anew for each icon: an arrow key pressed on one of its controls
  // leaves the focus on that control of this panel, else on the panel.
  const panel = useRef(null);
  useLayoutEffect(() => take_carried_focus(panel.current), []);
  const format = formats.includes(prefs.export_format) ? prefs.export_format : 'svg';

  const preview = useMemo(
    () => preview_url(icon, prefs.color, prefs.size, stroke, Math.min(prefs.size, 76)),
    [icon, prefs.color, prefs.size, stroke],
  );
  const strip = useMemo(() => STRIP_SIZES.map((s) => [s, preview_url(icon, prefs.color, s, stroke, s)]), [icon, prefs.color, stroke]);

  const collapse = () => {
    selection.set_selected_icon(null);
    focus_chosen_card_or_search();
  };
  const add_to_project = () => {
    const { color, size } = prefs;
    open_add_to_project([{ load: () => icon_asset(icon, build_icon_svg(icon, color, size, stroke)) }]);
  };
  const source = icon.license ? `${icon.libraryName} · ${icon.license}` : icon.libraryName;

  return (
    <aside ref={panel} className="detail-panel" aria-label={translate(language, '图标详情')} tabIndex={-1} data-focus-carry>
      <header className="detail-header">
        <h2>{translate(language, '图标详情')}</h2>
        <button
          type="button"
          className="collapse-button"
          data-detail-collapse
          title={`${translate(language, '收起')} (Esc)`}
          onClick={collapse}
        >
          {translate(language, '收起')}
          <ChevronRightGlyph size={14} />
        </button>
      </header>
      <div className="detail-scroll">
        <div className={`preview preview--${prefs.preview_bg}`}>
          <PreviewBackgrounds label="预览底板" value={prefs.preview_bg} choose={set_preview_bg} />
          <img className="preview-image" src={preview} alt="" draggable="false" />
        </div>
        <div className={`size-strip preview--${prefs.preview_bg}`} role="group" aria-label="真实尺寸对比">
          {strip.map(([s, url]) => (
            <button
              key={s}
              type="button"
              className={`strip-size${prefs.size === s ? ' is-active' : ''}`}
              title={`切换导出尺寸为 ${s}px`}
              aria-pressed={prefs.size === s}
              onClick={() => set_icon_size(s)}
            >
              <img src={url} alt="" width={s} height={s} draggable="false" />
              <span>{s}</span>
            </button>
          ))}
        </div>
        <div className="detail-identity">
          <h3 className="detail-name">{icon.name}</h3>
          <p className="detail-source">{source}</p>
        </div>
        <div className="detail-row">
          <button type="button" className={`favorite-button${icon.favorite ? ' is-on' : ''}`} aria-pressed={icon.favorite} onClick={() => toggle_icon_favorite(icon, selection.set_selected_icon, bump_refresh)}>
            <StarGlyph size={15} filled={icon.favorite} />
            {translate(language, icon.favorite ? '已收藏' : '收藏')}
          </button>
          <button type="button" className="secondary-button" disabled={!open_add_to_project} onClick={add_to_project}>
            <FolderGlyph size={15} />
            {translate(language, '加入项目')}
          </button>
        </div>
        <details className="alias-disclosure">
          <summary>{translate(language, '编辑搜索别名')}</summary>
          <AliasEditor id={icon.id} saved={bump_refresh} />
        </details>
        <ColorControl color={prefs.color} update={set_icon_color} useCurrentColor={prefs.use_current_color} toggleCurrentColor={set_use_current_color} />
        {strokes && <StrokeControl width={stroke} choose={(width) => set_stroke_choice(icon.id, width)} />}
        <section className="detail-section" role="group" aria-label="导出尺寸">
          <h3 className="detail-label">{translate(language, '导出尺寸')}</h3>
          <div className="size-list">
            {EXPORT_SIZES.map((s) => (
              <button key={s} type="button" aria-pressed={prefs.size === s} className={prefs.size === s ? 'is-active' : ''} onClick={() => set_icon_size(s)}>
                {`${s} px`}
              </button>
            ))}
          </div>
        </section>
        <section className="detail-actions">
          {project_context ?? null}
          <div className="format-list" role="group" aria-label="下载格式">
            <span className="detail-label">{translate(language, '下载格式')}</span>
            {formats.map((f) => (
              <button key={f} type="button" aria-pressed={format === f} className={format === f ? 'is-active' : ''} onClick={() => set_export_format(f)}>
                {f.toUpperCase()}
              </button>
            ))}
          </div>
          <div className="copy-formats" role="group" aria-label={pick(language, '其他复制格式', 'Copy formats')}>
            <button
              type="button"
              title={pick(language, '复制透明底 PNG 图片到剪贴板', 'Copy transparent PNG to clipboard')}
              onClick={() => copy_icon_variant('png', icon, icon)}
            >
              {translate(language, '复制 PNG')}
            </button>
            <button type="button" title={pick(language, '复制 React JSX 代码', 'Copy React JSX')} onClick={() => copy_icon_variant('jsx', icon, icon)}>
              JSX
            </button>
            <button type="button" title={pick(language, '复制 Vue 模板代码', 'Copy Vue template')} onClick={() => copy_icon_variant('vue', icon, icon)}>
              Vue
            </button>
          </div>
          <div className="primary-actions">
            <button type="button" className="secondary-button" onClick={() => copy_icon_svg(icon, icon)}>
              <CopyGlyph size={15} />
              {translate(language, '复制 SVG')}
            </button>
            <button type="button" className="primary-button" disabled={prefs.exporting} onClick={() => export_icon_file(icon, format)}>
              <DownloadGlyph size={15} />
              {prefs.exporting ? pick(language, '正在导出…', 'Exporting…') : pick(language, `导出 ${format.toUpperCase()}`, `Export ${format.toUpperCase()}`)}
            </button>
          </div>
        </section>
      </div>
    </aside>
  );
}
