import { CloseGlyph } from './glyphs.jsx';
import { show_error, use_notices } from './notices.js';

// The page's error banner (show_error). The icons view shows it in its
// toolbar; the frame shows it over the other workspaces.
export default function ErrorBanner({ className = '' }) {
  const { error } = use_notices();
  if (!error) return null;
  return (
    <div className={`error-banner ${className}`.trim()} role="alert">
      <span className="error-text">{error}</span>
      <button type="button" className="icon-button" aria-label="关闭错误提示" title="关闭错误提示" onClick={() => show_error('')}>
        <CloseGlyph size={16} />
      </button>
    </div>
  );
}
