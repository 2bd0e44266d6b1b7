import { useState } from 'react';
import { invoke_native } from '../../shared/invoke_native.js';
import Modal from '../../shared/Modal.jsx';

export default function DeleteProjectDialog({ project, close, remove }) {
  const [busy, set_busy] = useState(false);
  const [message, set_message] = useState('');

  const confirm = async () => {
    if (busy) return;
    set_busy(true);
    set_message('');
    try {
      await invoke_native('project_delete', { project: project.id });
    } catch (error) {
      set_message(String(error));
      set_busy(false);
      return;
    }
    remove();
  };

  return (
    <Modal title={`删除「${project.name}」？`} close={close}>
      <p className="modal-text">会移除这个项目及其中保存的素材。图库中的原图标和插画会保留。</p>
      {message && (
        <p className="form-error" role="alert">
          {message}
        </p>
      )}
      <div className="modal-actions">
        <button type="button" className="secondary-button" disabled={busy} data-autofocus onClick={close}>
          取消
        </button>
        <button type="button" className="danger-button" disabled={busy} onClick={confirm}>
          删除项目
        </button>
      </div>
    </Modal>
  );
}
