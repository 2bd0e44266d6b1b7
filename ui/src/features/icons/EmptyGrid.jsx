import { CubeGlyph, ExternalGlyph, OpenFolderGlyph, PlusGlyph, RefreshGlyph } from '../../shared/glyphs.jsx';
import { BROWSER_PREVIEW_MESSAGE, shell_present } from '../../shared/invoke_native.js';
import { pick, translate } from '../../shared/language.js';
import { empty_state } from './icons_logic.js';

// What the grid shows without icons: outside the shell, while loading, and
// the empty states with their ways on (search all sets, a first set).
// `browse`, `selection` and `search` are the icons workspace's state;
// `installing` whether a set is being installed; `install_icon_set(prefix)`
// and `open_catalog()` the ways to a first set.
export default function EmptyGrid({ language, browse, selection, search, sets_count, installing, install_icon_set, open_catalog }) {
  if (!shell_present) {
    return (
      <div className="empty-state">
        <CubeGlyph size={30} />
        <h2>在桌面应用中打开图库</h2>
        <p>{BROWSER_PREVIEW_MESSAGE}</p>
      </div>
    );
  }
  if (search.loading) {
    return (
      <div className="empty-state">
        <RefreshGlyph size={26} className="spin" />
        <p>正在查询本地图标…</p>
      </div>
    );
  }
  const state = empty_state({
    committed_query: search.committed_query,
    recent_mode: browse.recent_mode,
    favorites_only: browse.favorites_only,
    sets_count,
    style_filter: browse.style_filter,
    current_set: browse.current_set,
  });
  const [hint_zh, hint_en] = state.hint;
  const search_all = () => {
    browse.set_current_set(null);
    browse.set_favorites_only(false);
    browse.set_style_filter('all');
    browse.set_page(0);
    selection.set_selected_icon(null);
  };
  return (
    <div className="empty-state">
      <OpenFolderGlyph size={30} />
      <h2>{translate(language, state.heading)}</h2>
      <p>{hint_en === null ? translate(language, hint_zh) : pick(language, hint_zh, hint_en)}</p>
      <div className="empty-actions">
        {state.search_all && (
          <button type="button" className="primary-button" onClick={search_all}>
            {pick(language, '搜全部图库', 'Search All Libraries')}
          </button>
        )}
        {state.first_set && (
          <>
            <button type="button" className="primary-button" disabled={!install_icon_set || installing} onClick={() => install_icon_set('lucide')}>
              <PlusGlyph size={15} />
              {translate(language, '安装 Lucide')}
            </button>
            <button type="button" className="secondary-button" disabled={!open_catalog} onClick={() => open_catalog()}>
              <ExternalGlyph size={15} />
              {translate(language, '浏览全部图标库')}
            </button>
          </>
        )}
      </div>
    </div>
  );
}
