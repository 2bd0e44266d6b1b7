import { useState } from 'react';
import ErrorBanner from '../../shared/ErrorBanner.jsx';
import { invoke_native } from '../../shared/invoke_native.js';
import { pick, translate } from '../../shared/language.js';
import Modal from '../../shared/Modal.jsx';
import { show_error, show_toast, use_dialog_error_place } from '../../shared/notices.js';

// Renames an installed set. target: { set: LibraryInfo, label: the name the
// sidebar shows for it }; done() is called after a successful rename.
export default function RenameLibraryDialog({ language, target, close, done }) {
  const [name, set_name] = useState(target.label ?? target.set.name ?? '');
  const [saving, set_saving] = useState(false);
  const trimmed = name.trim();
  use_dialog_error_place('rename');

  const save = async (event) => {
    event.preventDefault();
    if (!trimmed || saving) return;
    set_saving(true);
    try {
      await invoke_native('rename_library', { prefix: target.set.prefix, name: trimmed });
    } catch (error) {
      show_error(String(error));
      set_saving(false);
      return;
    }
    done();
    close();
    show_toast(pick(language, `已重命名为「${trimmed}」`, `Renamed to "${trimmed}"`));
  };

  return (
    <Modal title={pick(language, '重命名图标库', 'Rename Library')} close={close} close_label={pick(language, '关闭', 'Close')} close_on_shade>
      <form className="rename-form" onSubmit={save}>
        <input
          type="text"
          className="text-field"
          aria-label={pick(language, '新图标库名称', 'New library name')}
          maxLength={60}
          data-autofocus
          value={name}
          onChange={(event) => set_name(event.target.value)}
        />
        <ErrorBanner place="rename" />
        <div className="dialog-actions">
          <button type="button" className="secondary-button" onClick={close}>
            {translate(language, '取消')}
          </button>
          <button type="submit" className="primary-button" disabled={!trimmed || saving}>
            {translate(language, '保存')}
          </button>
        </div>
      </form>
    </Modal>
  );
}
