import { useState } from 'react';
import { translate } from '../../shared/language.js';
import Modal from '../../shared/Modal.jsx';
import { SERIES_NAME_MAX } from './illustrations_logic.js';

// Asks which series the picked files go to: an existing imported series or a
// new name. A chip (and the preset) chooses its own series; a typed name goes
// where `resolve` sends it. Either way `confirm` gets { id, collection }.
export default function ImportTargetDialog({ language, count, chips, preset, resolve, importing, confirm, close }) {
  const [name, set_name] = useState(() => translate(language, preset.shown_name));
  const [chosen, set_chosen] = useState(preset);
  const target = chosen ?? resolve(name);
  const choose = (chip) => {
    set_name(translate(language, chip.shown_name));
    set_chosen(chip);
  };
  const submit = (event) => {
    event.preventDefault();
    if (!importing) confirm({ id: target.id, collection: target.collection });
  };
  return (
    <Modal title={`导入 ${count} 幅 SVG 到插画系列`} close={close}>
      <form className="modal-form import-target" onSubmit={submit}>
        <p className="modal-text">可选择已有自定义系列，或直接输入新系列名称进行分类管理。</p>
        <div className="search-chips">
          {chips.map((chip) => (
            <button
              key={chip.id}
              type="button"
              className={`chip${chip.id === target.id ? ' is-active' : ''}`}
              aria-pressed={chip.id === target.id}
              onClick={() => choose(chip)}
            >
              {translate(language, chip.shown_name)}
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
          onChange={(event) => {
            set_name(event.target.value);
            set_chosen(null);
          }}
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
