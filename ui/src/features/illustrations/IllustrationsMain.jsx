import { illustration_pager_pages } from '../../lib/pagers.js';
import { illustration_scenes } from '../../lib/svg/series.js';
import CollectionTabs from '../../shared/CollectionTabs.jsx';
import ErrorBanner from '../../shared/ErrorBanner.jsx';
import { OpenFolderGlyph, RefreshGlyph } from '../../shared/glyphs.jsx';
import { pick, translate } from '../../shared/language.js';
import Pager from '../../shared/Pager.jsx';
import SearchBox from '../../shared/SearchBox.jsx';
import IllustrationGrid from './IllustrationGrid.jsx';
import { empty_state } from './illustrations_logic.js';

function EmptyList({ language, state, act }) {
  return (
    <div className="empty-state">
      <OpenFolderGlyph size={30} />
      <h2>{translate(language, state.heading)}</h2>
      <p>{translate(language, state.hint)}</p>
      <div className="empty-actions">
        <button type="button" className="primary-button" onClick={act}>
          {translate(language, state.button)}
        </button>
      </div>
    </div>
  );
}

// The main column: heading, search, scene chips, the view's own error banner
// (with its retry), and the paged grid, or the loading state before the
// catalog is in. The groups are the view's (use_illustrations_state).
export default function IllustrationsMain({ language, place, data, listing, banner, selected_id, focus, moves, scroll_ref, card_actions, show_projects }) {
  const { series, query, scene, favorites_only } = place;
  const { catalog, favorites } = data;
  const { series_by_id, filtered, pages, page_shown, page_items } = listing;
  const { error, set_error, retry } = banner;

  let heading = translate(language, '全部插画');
  if (favorites_only) heading = translate(language, '我的收藏');
  else if (series) heading = translate(language, series_by_id.get(series)?.shown_name ?? series);

  const empty = empty_state({ query, series, favorites_only, scene });
  const act_on_empty = () => {
    if (empty.action === 'clear_query') {
      moves.update_query('');
      focus.focus_search();
    } else {
      moves.show_all();
    }
  };

  const series_name_of = (item) => (series ? null : translate(language, series_by_id.get(item.library)?.shown_name ?? item.library));

  return (
    <main className="illustrations-main">
      <div className="illustrations-heading">
        <h1 className="workspace-heading">{heading}</h1>
      </div>
      {favorites_only && <CollectionTabs projects={false} showFavorites={() => {}} showProjects={show_projects} />}
      <div className="toolbar illustrations-toolbar">
        <SearchBox
          input={focus.search_field}
          label="搜索插画"
          clearLabel="清空插画搜索"
          placeholder={translate(language, '搜索插画，例如 人物、阅读、咖啡、camera')}
          query={query}
          update={moves.update_query}
        />
      </div>
      <div className="scene-chips" role="group" aria-label="插画场景">
        {[null, ...illustration_scenes.map((s) => s.name)].map((name) => (
          <button
            key={name ?? 'all'}
            type="button"
            className={`chip${scene === name ? ' is-active' : ''}`}
            aria-pressed={scene === name}
            onClick={() => moves.choose_scene(name)}
          >
            {translate(language, name ?? '全部场景')}
          </button>
        ))}
      </div>
      <ErrorBanner text={error} close={() => set_error('')} close_label="关闭插画错误">
        <button type="button" className="secondary-button" onClick={retry}>
          {pick(language, '重试', 'Retry')}
        </button>
      </ErrorBanner>
      {catalog ? (
        <>
          <IllustrationGrid
            scroll_ref={scroll_ref}
            items={page_items}
            language={language}
            series_name_of={series_name_of}
            favorites={favorites}
            selected_id={selected_id}
            actions={card_actions}
            columns={place.columns}
            set_columns={place.set_columns}
          >
            <EmptyList language={language} state={empty} act={act_on_empty} />
          </IllustrationGrid>
          <footer className="icons-footer illustrations-footer">
            <span className="illustrations-total">{`${filtered.length} ${translate(language, '幅插画')}`}</span>
            <Pager
              language={language}
              page={page_shown}
              pages={pages}
              buttons={illustration_pager_pages(page_shown + 1, pages)}
              go={place.set_page}
              previous_label="插画上一页"
              next_label="插画下一页"
              jump_label="跳转页码"
            />
          </footer>
        </>
      ) : (
        <div className="empty-state illustrations-loading">
          {error ? (
            <p>{translate(language, '插画加载失败')}</p>
          ) : (
            <>
              <RefreshGlyph size={26} className="spin" />
              <p>{translate(language, '正在读取本地插画…')}</p>
            </>
          )}
        </div>
      )}
    </main>
  );
}
