import { useCallback, useEffect, useRef, useState } from 'react';
import { icon_prefix_of_key } from '../../lib/project_exports.js';
import { sanitize_svg } from '../../lib/svg/sanitize.js';
import { use_on_data_restored } from '../../shared/data_restore.js';
import { BackGlyph, DownloadGlyph, MosaicGlyph, PictureGlyph } from '../../shared/glyphs.jsx';
import { invoke_native, shell_present } from '../../shared/invoke_native.js';
import { translate, use_language } from '../../shared/language.js';
import { note_library_use } from '../../shared/library_use.js';
import { use_theme_text_color } from '../../shared/theme.js';
import AssetGrid from './AssetGrid.jsx';
import BatchExportDialog from './BatchExportDialog.jsx';
import { export_project_assets } from './project_export.js';

// A folder holding a sheet: the empty project.
function EmptyProjectDrawing() {
  return (
    <svg className="empty-project-drawing" width="144" height="104" viewBox="0 0 144 104" fill="none" aria-hidden="true">
      <rect x="46" y="8" width="52" height="62" rx="6" fill="var(--surface-raised)" stroke="var(--lines)" strokeWidth="2" />
      <path d="M56 24h32M56 34h24M56 44h28" stroke="var(--muted)" strokeWidth="2" strokeLinecap="round" opacity="0.5" />
      <path
        d="M14 36a8 8 0 0 1 8-8h28l8 9h64a8 8 0 0 1 8 8v43a8 8 0 0 1-8 8H22a8 8 0 0 1-8-8z"
        fill="var(--update-surface)"
        stroke="var(--accent)"
        strokeWidth="2"
        strokeLinejoin="round"
      />
      <path d="M14 50h116" stroke="var(--accent)" strokeWidth="2" opacity="0.35" />
    </svg>
  );
}

function BrowseButtons({ language, browse_for_project }) {
  return (
    <>
      <button type="button" className="secondary-button" onClick={() => browse_for_project('icons')}>
        <MosaicGlyph size={15} />
        {translate(language, '去选图标')}
      </button>
      <button type="button" className="secondary-button" onClick={() => browse_for_project('illustrations')}>
        <PictureGlyph size={15} />
        {translate(language, '去选插画')}
      </button>
    </>
  );
}

// One project's assets: copy, remove and the batch export.
export default function ProjectPage({ project, back, browse_for_project }) {
  const [language] = use_language();
  const colour = use_theme_text_color();
  const [assets, set_assets] = useState(null);
  const [status, set_status] = useState('');
  const [load_failed, set_load_failed] = useState(false);
  const [busy, set_busy] = useState(false);
  const [export_open, set_export_open] = useState(false);
  // The last export failure, repeated inside the dialog that covers the status.
  const [export_failure, set_export_failure] = useState('');
  const [format, set_format] = useState('svg');
  const [size, set_size] = useState(64);
  const busy_ref = useRef(false);
  const shown = useRef(project.id);
  shown.current = project.id;
  // A restored backup replaced the database: the assets shown are read again.
  const [restored, set_restored] = useState(0);
  use_on_data_restored(() => set_restored((n) => n + 1));

  useEffect(() => {
    let current = true;
    set_assets(null);
    set_status('');
    set_load_failed(false);
    (async () => {
      try {
        const list = await invoke_native('project_assets', { project: project.id });
        if (current) set_assets(Array.isArray(list) ? list : []);
      } catch (error) {
        if (!current) return;
        set_status(String(error));
        set_load_failed(true);
      }
    })();
    return () => {
      current = false;
    };
  }, [project.id, restored]);

  useEffect(() => {
    if (assets === null) return;
    // The projects benchmark reads this mark: a task queued from the next
    // animation frame runs once that frame (the assets laid out and painted)
    // is done.
    requestAnimationFrame(() => setTimeout(() => performance.mark('kemrit-project-painted'), 0));
  }, [assets]);

  // One busy step: status cleared, a failure shown as its text.
  const step = useCallback(async (action, failed = () => {}) => {
    if (busy_ref.current) return;
    busy_ref.current = true;
    set_busy(true);
    set_status('');
    try {
      await action();
    } catch (error) {
      set_status(String(error));
      failed(String(error));
    } finally {
      busy_ref.current = false;
      set_busy(false);
    }
  }, []);

  const copy = useCallback(
    (asset) =>
      step(async () => {
        const { writeText } = await import('../../shell/clipboard.js');
        await writeText(sanitize_svg(asset.svg));
        const prefix = asset.kind === 'icon' ? icon_prefix_of_key(asset.key) : null;
        if (prefix !== null) await note_library_use(prefix, 'copy');
        set_status('SVG 已复制');
      }),
    [step],
  );

  const project_id = project.id;
  const remove = useCallback(
    (asset) =>
      step(async () => {
        await invoke_native('project_remove', { project: project_id, key: asset.key });
        if (shown.current === project_id) set_assets((list) => list?.filter((item) => item.key !== asset.key) ?? list);
      }),
    [step, project_id],
  );

  const run_export = () => {
    if (!assets || assets.length === 0) return;
    set_export_failure('');
    return step(async () => {
      const done = await export_project_assets({ project, assets, format, size });
      if (done === null) return;
      set_status(done);
      set_export_open(false);
    }, set_export_failure);
  };

  const open_export = () => {
    set_export_failure('');
    set_export_open(true);
  };

  const go_back = () => {
    const id = project.id;
    back();
    requestAnimationFrame(() => document.querySelector(`.project-open[data-project-id="${id}"]`)?.focus());
  };

  const loaded = assets !== null;
  return (
    <main className="projects-main project-page">
      <button type="button" className="back-button" aria-label="返回项目列表" autoFocus data-focus-home onClick={go_back}>
        <BackGlyph size={16} /> 项目素材
      </button>
      <div className="project-heading">
        <h1 className="workspace-heading">{project.name}</h1>
        {loaded && <span className="project-count">{`${assets.length} 项素材`}</span>}
        {loaded && assets.length > 0 && (
          <div className="project-heading-actions">
            <button type="button" className="primary-button" disabled={busy || !shell_present} onClick={open_export}>
              <DownloadGlyph size={15} />
              {translate(language, '批量导出')}
            </button>
            <BrowseButtons language={language} browse_for_project={browse_for_project} />
          </div>
        )}
      </div>
      {!loaded && !load_failed && <p className="project-loading">正在读取项目素材…</p>}
      {loaded && assets.length === 0 && (
        <div className="empty-state">
          <EmptyProjectDrawing />
          <h2>{translate(language, '项目还没有素材')}</h2>
          <p>在素材详情里点「加入项目素材夹」，即可保存到这里。</p>
          <div className="empty-actions">
            <BrowseButtons language={language} browse_for_project={browse_for_project} />
          </div>
        </div>
      )}
      {loaded && assets.length > 0 && <AssetGrid assets={assets} colour={colour} busy={busy} copy={copy} remove={remove} />}
      <p className="project-status" role="status">
        {status}
      </p>
      {export_open && loaded && (
        <BatchExportDialog
          project={project}
          count={assets.length}
          format={format}
          set_format={set_format}
          size={size}
          set_size={set_size}
          busy={busy}
          failure={export_failure}
          run={run_export}
          close={() => set_export_open(false)}
        />
      )}
    </main>
  );
}
