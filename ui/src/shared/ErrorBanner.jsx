import { CloseGlyph } from './glyphs.jsx';
import { show_error, use_notices } from './notices.js';

// The page's error banner (show_error). The icons view shows it in its
// toolbar; the frame shows it over the other workspaces. A screen with an
// error of its own passes `text` and `close`.
export default function ErrorBanner({ className = '', text, close, close_label = '关闭错误提示' }) {
  const { error } = use_notices();
  const shown = text === undefined ? error : text;
  if (!shown) return null;
  return (
    <div className={`error-banner ${className}`.trim()} role="alert">
      <span className="error-text">{shown}</span>
      <button type="button" className="icon-button" aria-label={close_label} title={close_label} onClick={close ?? (() => show_error(''))}>
        <CloseGlyph size={16} />
      </button>
    </div>
  );
}
