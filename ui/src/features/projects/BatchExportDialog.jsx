import { BATCH_FORMATS, BATCH_PNG_SIZES } from '../../lib/project_exports.js';
import { DownloadGlyph } from '../../shared/glyphs.jsx';
import Modal from '../../shared/Modal.jsx';

const FORMAT_LABELS = {
  svg: 'SVG 矢量原文件',
  png: 'PNG 透明底图片',
  tsx: 'React 单文件组件（.tsx）',
  vue: 'Vue 单文件组件（.vue）',
  sprite: 'SVG Sprite 雪碧图（合并为 sprite.svg）',
  'react-bundle': 'React 组件包（合并为 icons.tsx）',
};

// The project page owns the choices (they last while it is open) and runs
// the export; this is its dialog.
export default function BatchExportDialog({ project, count, format, set_format, size, set_size, busy, failure, run, close }) {
  return (
    <Modal title={`批量导出「${project.name}」（${count} 项）`} close={() => busy || close()}>
      <fieldset className="choice-group">
        <legend>导出格式</legend>
        <div className="choice-list" role="radiogroup" aria-label="批量导出格式">
          {BATCH_FORMATS.map((value) => (
            <label key={value} className={`choice${format === value ? ' is-active' : ''}`}>
              <input type="radio" name="batch-format" value={value} checked={format === value} disabled={busy} onChange={() => set_format(value)} />
              {FORMAT_LABELS[value]}
            </label>
          ))}
        </div>
      </fieldset>
      {format === 'png' && (
        <fieldset className="choice-group">
          <legend>图片尺寸</legend>
          <div className="choice-list choice-list--sizes" role="radiogroup" aria-label="批量导出尺寸">
            {BATCH_PNG_SIZES.map((value) => (
              <label key={value} className={`choice${size === value ? ' is-active' : ''}`}>
                <input type="radio" name="batch-size" value={value} checked={size === value} disabled={busy} onChange={() => set_size(value)} />
                {`${value} × ${value} px`}
              </label>
            ))}
          </div>
        </fieldset>
      )}
      {failure && <p className="form-error">{failure}</p>}
      <div className="modal-actions">
        <button type="button" className="secondary-button" disabled={busy} onClick={close}>
          取消
        </button>
        <button type="button" className="primary-button" disabled={busy} onClick={run}>
          <DownloadGlyph size={15} />
          {busy ? '正在导出…' : '选择文件夹并导出'}
        </button>
      </div>
    </Modal>
  );
}
