import { useEffect, useId, useRef } from 'react';
import { use_focus_trap } from './focus_trap.js';
import { CloseGlyph } from './glyphs.jsx';
import { hold_page_keys } from './page_keys.js';

// Children that want the first focus carry data-autofocus. (React's autoFocus
// runs while the dialog is still closed, when the web view lets nothing inside
// take the focus; only jsdom honours it.)
function initial_focus(dialog, autofocused) {
  if (autofocused?.isConnected && dialog.contains(autofocused)) return autofocused;
  return dialog.querySelector('[autofocus], [data-autofocus]') ?? dialog;
}

// The frame of the page's small dialogs: a native modal <dialog>, open while
// mounted. Escape (the dialog's cancel) and the close button call close(), and
// so does a press on the shade around it when `close_on_shade`; a dialog that
// cannot be closed while busy ignores the call then (and may say so with
// `close_disabled`, which disables its close button).
export default function Modal({ title, close, children, close_label = '关闭弹窗', close_on_shade = false, close_disabled = false }) {
  const ref = useRef(null);
  const title_id = useId();
  const autofocused = useRef(null);

  useEffect(() => {
    const dialog = ref.current;
    // Kept across StrictMode's second mount, when the focus has moved back out.
    if (dialog?.contains(document.activeElement)) autofocused.current = document.activeElement;
    // showModal throws on an open or detached dialog (StrictMode mounts twice).
    if (dialog && dialog.isConnected && !dialog.open) dialog.showModal();
    const release = hold_page_keys();
    return () => {
      release();
      if (dialog?.open) dialog.close();
    };
  }, []);

  use_focus_trap(ref, true, (dialog) => initial_focus(dialog, autofocused.current));

  const on_cancel = (event) => {
    event.preventDefault();
    close();
  };

  // A press on the backdrop reaches the dialog element itself, outside its box.
  const on_shade = (event) => {
    if (!close_on_shade || event.target !== ref.current) return;
    const box = ref.current.getBoundingClientRect();
    const inside = event.clientX >= box.left && event.clientX <= box.right && event.clientY >= box.top && event.clientY <= box.bottom;
    if (!inside) close();
  };

  return (
    <dialog
      ref={ref}
      className="modal project-dialog"
      aria-labelledby={title_id}
      tabIndex={-1}
      onCancel={on_cancel}
      onMouseDown={on_shade}
    >
      <header className="modal-header">
        <h2 id={title_id}>{title}</h2>
        <button type="button" className="icon-button" aria-label={close_label} title={close_label} disabled={close_disabled} onClick={() => close()}>
          <CloseGlyph />
        </button>
      </header>
      <div className="modal-body">{children}</div>
    </dialog>
  );
}
