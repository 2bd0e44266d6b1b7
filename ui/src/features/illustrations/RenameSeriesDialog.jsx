import { useState } from 'react';
import { pick, translate } from '../../shared/language.js';
import Modal from '../../shared/Modal.jsx';
import { SERIES_NAME_MAX } from './illustrations_logic.js';

// Renames a series for the user only: its id and its data stay.
export default function RenameSeriesDialog({ language, shown_name, save, close }) {
  const [name, set_name] = useState(shown_name);
  const trimmed = name.trim();
  const submit = (event) => {
    event.preventDefault();
    if (trimmed) save(trimmed);
  };
  return (
    <Modal title={pick(language, '重命名插画系列', 'Rename Series')} close={close}>
      <form className="modal-form" onSubmit={submit}>
        <input
          className="text-field"
          type="text"
          autoFocus
          data-autofocus
          aria-label={pick(language, '插画系列名称', 'Series name')}
          placeholder={pick(language, '输入新名称', 'Enter new name')}
          maxLength={SERIES_NAME_MAX}
          value={name}
          onChange={(event) => set_name(event.target.value)}
        />
        <div className="modal-actions">
          <button type="button" className="secondary-button" onClick={close}>
            {translate(language, '取消')}
          </button>
          <button type="submit" className="primary-button" disabled={!trimmed}>
            {translate(language, '保存')}
          </button>
        </div>
      </form>
    </Modal>
  );
}
