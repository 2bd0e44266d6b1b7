import { useRef, useState } from 'react';
import { translate } from '../../shared/language.js';
import Modal from '../../shared/Modal.jsx';
import { removal_label, removal_text, removal_title } from './illustrations_logic.js';

// Asks before a series or an illustration goes to the trash; a failure stays
// shown here and leaves the dialog open.
export default function RemoveConfirm({ language, target, name, remove, close }) {
  const english = language === 'en';
  const label = removal_label(target, english);
  const [busy, set_busy] = useState(false);
  const [message, set_message] = useState('');
  const running = useRef(false);
  const confirm = async () => {
    if (running.current) return;
    running.current = true;
    set_busy(true);
    set_message('');
    try {
      await remove(target);
    } catch (error) {
      set_message(String(error));
      running.current = false;
      set_busy(false);
    }
  };
  return (
    <Modal title={removal_title(label, name, english)} close={() => busy || close()}>
      <p className="modal-text">{removal_text(target, english)}</p>
      {message && (
        <p className="form-error" role="alert">
          {message}
        </p>
      )}
      <div className="modal-actions">
        <button type="button" className="secondary-button" autoFocus data-autofocus disabled={busy} onClick={close}>
          {translate(language, '取消')}
        </button>
        <button type="button" className="danger-button" disabled={busy} onClick={confirm}>
          {label}
        </button>
      </div>
    </Modal>
  );
}
