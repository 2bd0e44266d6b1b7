import { useEffect, useState } from 'react';
import { invoke_native } from '../../shared/invoke_native.js';
import { translate, use_language } from '../../shared/language.js';

// Separators between aliases as the user types them.
const ALIAS_SEPARATORS = /[、，,；;\r\n]+/;

export function split_aliases(text) {
  return String(text).split(ALIAS_SEPARATORS);
}

// The search aliases of one icon (a new editor for every icon).
export default function AliasEditor({ id, saved }) {
  const [language] = use_language();
  const [text, set_text] = useState('');
  const [ready, set_ready] = useState(false);
  const [saving, set_saving] = useState(false);
  const [status, set_status] = useState('');

  useEffect(() => {
    let live = true;
    set_ready(false);
    set_status('');
    (async () => {
      try {
        const labels = await invoke_native('icon_aliases', { id });
        if (!live) return;
        set_text(Array.isArray(labels) ? labels.join('、') : '');
        set_ready(true);
      } catch (error) {
        if (live) set_status(String(error));
      }
    })();
    return () => {
      live = false;
    };
  }, [id]);

  const save = async (event) => {
    event.preventDefault();
    if (!ready || saving) return;
    set_saving(true);
    try {
      await invoke_native('set_icon_aliases', { id, labels: split_aliases(text) });
      set_status('别名已保存');
      saved();
    } catch (error) {
      set_status(String(error));
    } finally {
      set_saving(false);
    }
  };

  const disabled = !ready || saving;
  return (
    <form className="alias-editor" onSubmit={save}>
      <label>
        <span className="detail-label">搜索别名</span>
        <input
          type="text"
          placeholder="例如 开单、销售单"
          value={text}
          disabled={disabled}
          onChange={(event) => {
            set_text(event.target.value);
            set_status('');
          }}
        />
      </label>
      <button type="submit" className="secondary-button" disabled={disabled}>
        {translate(language, '保存')}
      </button>
      {status && <p className="alias-status">{status}</p>}
    </form>
  );
}
