import { useState } from 'react';
import { translate } from '../../shared/language.js';
import Modal from '../../shared/Modal.jsx';
import { DEFAULT_SERIES_NAME, SERIES_NAME_MAX } from './illustrations_logic.js';

// Asks which series the picked files go to: an existing imported series or a
// new name.
export default function ImportTargetDialog({ language, count, chips, preset, importing, confirm, close }) {
  const [name, set_name] = useState(preset);
  const trimmed = name.trim();
  const submit = (event) => {
    event.preventDefault();
    if (!importing) confirm(trimmed || DEFAULT_SERIES_NAME);
  };
  return (
    <Modal title={`导入 ${count} 幅 SVG 到插画系列`} close={close}>
      <form className="modal-form import-target" onSubmit={submit}>
        <p className="modal-text">可选择已有自定义系列，或直接输入新系列名称进行分类管理。</p>
        <div className="search-chips">
          {chips.map((chip) => (
            <button key={chip} type="button" className={`chip${chip === trimmed ? ' is-active' : ''}`} aria-pressed={chip === trimmed} onClick={() => set_name(chip)}>
              {translate(language, chip)}
            </button>
          ))}
        </div>
        <input
          className="text-field"
          type="text"
          autoFocus
          data-autofocus
          aria-label="目标插画系列名称"
          placeholder="输入系列名称（默认：我的导入）"
          maxLength={SERIES_NAME_MAX}
          value={name}
          onChange={(event) => set_name(event.target.value)}
        />
        <div className="modal-actions">
          <button type="button" className="secondary-button" onClick={close}>
            {translate(language, '取消')}
          </button>
          <button type="submit" className="primary-button" disabled={importing}>
            确认导入
          </button>
        </div>
      </form>
    </Modal>
  );
}
