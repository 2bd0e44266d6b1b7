import { CloseGlyph } from './glyphs.jsx';
import { clear_error, use_notices } from './notices.js';

// The page's error banner (show_error) for the errors raised in `place`: the
// icons view shows it under its toolbar, the frame above the other
// workspaces, a dialog inside itself. A screen with an error of its own
// passes `text` and `close`, and may add its own actions (`children`).
export default function ErrorBanner({ place, className = '', text, close, close_label = '关闭错误提示', children }) {
  const { error, error_place } = use_notices();
  const shown = text === undefined ? (error_place === place ? error : '') : text;
  if (!shown) return null;
  return (
    <div className={`error-banner ${className}`.trim()} role="alert">
      <span className="error-text">{shown}</span>
      {children}
      <button type="button" className="icon-button" aria-label={close_label} title={close_label} onClick={close ?? (() => clear_error(place))}>
        <CloseGlyph size={16} />
      </button>
    </div>
  );
}
