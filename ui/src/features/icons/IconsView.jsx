import ErrorBanner from '../../shared/ErrorBanner.jsx';
import { icon_search_field_ref } from '../../shared/icon_focus.js';
import { translate } from '../../shared/language.js';
import { SearchGlyph } from '../../shared/glyphs.jsx';

// Placeholder until the icons view lands: the search field that Cmd/Ctrl+K
// and focus-search focus (through icon_search_field_ref), and the banner.
export default function IconsView({ app }) {
  const { language, browse } = app;
  const placeholder = translate(language, '搜索图标，例如 账户、文件夹、arrow');
  return (
    <main className="icons-main">
      <div className="toolbar">
        <label className="search-box">
          <SearchGlyph size={16} />
          <input
            ref={icon_search_field_ref}
            type="search"
            aria-label="搜索图标"
            aria-keyshortcuts="Meta+K Control+K"
            placeholder={placeholder}
            value={browse.typed_query}
            onChange={(event) => browse.set_typed_query(event.target.value)}
          />
        </label>
      </div>
      <ErrorBanner />
    </main>
  );
}
