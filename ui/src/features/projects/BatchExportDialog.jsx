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

function Choices({ legend, label, name, values, text, value, choose, busy, sizes = false }) {
  return (
    <fieldset className="choice-group">
      <legend>{legend}</legend>
      <div className={`choice-list${sizes ? ' choice-list--sizes' : ''}`} role="radiogroup" aria-label={label}>
        {values.map((item) => (
          <label key={item} className={`choice${value === item ? ' is-active' : ''}`}>
            <input type="radio" name={name} value={item} checked={value === item} disabled={busy} onChange={() => choose(item)} />
            {text(item)}
          </label>
        ))}
      </div>
    </fieldset>
  );
}

// The project page owns the choices (they last while it is open) and runs
// the export; this is its dialog.
export default function BatchExportDialog({ project, count, format, set_format, size, set_size, busy, failure, run, close }) {
  return (
    <Modal title={`批量导出「${project.name}」（${count} 项）`} close={() => busy || close()}>
      <Choices legend="导出格式" label="批量导出格式" name="batch-format" values={BATCH_FORMATS} text={(value) => FORMAT_LABELS[value]} value={format} choose={set_format} busy={busy} />
      {format === 'png' && (
        <Choices
          legend="图片尺寸"
          label="批量导出尺寸"
          name="batch-size"
          values={BATCH_PNG_SIZES}
          text={(value) => `${value} × ${value} px`}
          value={size}
          choose={set_size}
          busy={busy}
          sizes
        />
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
