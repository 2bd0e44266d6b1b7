import { translate } from '../../shared/language.js';
import Modal from '../../shared/Modal.jsx';
import { SERIES_NAME_MAX } from './illustrations_logic.js';

// The form both series dialogs are: what `children` offers, the series name
// (focused as the dialog opens), then Cancel and the dialog's own button.
// `submit` runs on the button and on Enter in the field.
export default function SeriesNameDialog({
  language,
  title,
  form_class,
  name,
  change_name,
  name_label,
  placeholder,
  submit,
  submit_label,
  submit_disabled,
  close,
  children,
}) {
  return (
    <Modal title={title} close={close}>
      <form
        className={form_class}
        onSubmit={(event) => {
          event.preventDefault();
          submit();
        }}
      >
        {children}
        <input
          className="text-field"
          type="text"
          autoFocus
          data-autofocus
          aria-label={name_label}
          placeholder={placeholder}
          maxLength={SERIES_NAME_MAX}
          value={name}
          onChange={(event) => change_name(event.target.value)}
        />
        <div className="modal-actions">
          <button type="button" className="secondary-button" onClick={close}>
            {translate(language, '取消')}
          </button>
          <button type="submit" className="primary-button" disabled={submit_disabled}>
            {submit_label}
          </button>
        </div>
      </form>
    </Modal>
  );
}
