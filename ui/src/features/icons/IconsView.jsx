import './icons.css';
import { useEffect, useRef } from 'react';
import { format_count } from '../../lib/format.js';
import { page_count } from '../../lib/pagers.js';
import { build_icon_svg } from '../../lib/svg/icon_svg.js';
import CollectionTabs from '../../shared/CollectionTabs.jsx';
import { is_custom_set } from '../../shared/custom_sets.js';
import ErrorBanner from '../../shared/ErrorBanner.jsx';
import { TrashGlyph } from '../../shared/glyphs.jsx';
import { copy_icon_svg, copy_icon_variant, icon_asset, toggle_icon_favorite, use_copied_icon } from '../../shared/icon_actions.js';
import { end_focus_return, icon_search_field_ref } from '../../shared/icon_focus.js';
import { get_icon_prefs } from '../../shared/icon_prefs.js';
import { invoke_native } from '../../shared/invoke_native.js';
import { pick, translate } from '../../shared/language.js';
import { show_error, show_toast } from '../../shared/notices.js';
import SearchBox from '../../shared/SearchBox.jsx';
import { use_theme_text_color } from '../../shared/theme.js';
import BatchBar from './BatchBar.jsx';
import { batch_export_icons } from './batch_export.js';
import EmptyGrid from './EmptyGrid.jsx';
import IconGrid from './IconGrid.jsx';
import IconMenu from './IconMenu.jsx';
import Pager from './Pager.jsx';
import SetUpdateButton from './SetUpdateButton.jsx';
import StyleSwitch from './StyleSwitch.jsx';
import { use_card_actions } from './use_card_actions.js';
import { use_icon_grid_keys } from './use_icon_grid_keys.js';

const SUGGESTIONS = {
  zh: ['首页', '用户', 'AI', '左箭头', '数据', '购物车', '设置', '删除'],
  en: ['home', 'user', 'ai', 'arrow-left', 'chart', 'cart', 'settings', 'trash'],
};

// The icons workspace's main column. `browse` and `selection` are what the
// grid shows and the selected icon (use_icon_browse), `icons` the view's own
// state (use_icons_state); `set_updates` the sets' update status and actions
// and `open_catalog()` opens the catalog (use_icon_set_actions);
// `add_to_project(targets)` opens the add-to-project dialog; `dialog_open`
// and `set_menu_open` hold the grid's keys back; `on_first_painted` runs once
// the grid's first rows are on the screen.
export default function IconsView({
  language,
  browse,
  selection,
  icons,
  set_updates,
  open_catalog,
  add_to_project: open_add_to_project,
  show_projects,
  dialog_open,
  set_menu_open,
  on_first_painted,
}) {
  const { search, batch, icon_menu } = icons;
  const { result, columns } = search;
  const items = result.items;
  const pages = page_count(result.total, search.page_size);
  const colour = use_theme_text_color();
  const copied_id = use_copied_icon();
  const grid = useRef(null);
  const current_library = icons.sets.find((set) => set.prefix === browse.current_set) ?? null;
  const actions = use_card_actions({ selection, icon_menu, toggle_batch: batch.toggle });

  // An answer is in place, and the grid's focus has followed it.
  useEffect(end_focus_return, [search.result_version]);
  use_icon_grid_keys({ browse, selection, search, grid, pages, paused: dialog_open || set_menu_open || Boolean(icon_menu.menu) });

  const update_query = (text) => {
    browse.set_typed_query(text);
    selection.set_selected_icon(null);
  };

  const clear_recent = async () => {
    try {
      await invoke_native('clear_recent_icons');
    } catch (error) {
      show_error(String(error));
      return;
    }
    selection.set_selected_icon(null);
    search.clear_result();
    browse.bump_refresh();
    show_toast(pick(language, '已清空最近使用记录', 'Recent icons cleared'));
  };

  const remove_recent = async (icon) => {
    try {
      await invoke_native('remove_recent_icon', { id: icon.id });
    } catch (error) {
      show_error(String(error));
      return;
    }
    selection.set_selected_icon((selected) => (selected?.id === icon.id ? null : selected));
    browse.bump_refresh();
    show_toast(pick(language, '已从最近使用移除', 'Removed from Recent'));
  };

  // Add targets: each asset is built when the user confirms the dialog.
  const menu_target = (icon) => ({
    load: () => {
      const prefs = get_icon_prefs();
      return icon_asset(icon, build_icon_svg(icon, prefs.use_current_color ? 'currentColor' : prefs.color, prefs.size));
    },
  });
  const batch_target = (icon) => ({
    load: () => {
      const prefs = get_icon_prefs();
      return icon_asset(icon, build_icon_svg(icon, prefs.color, prefs.size));
    },
  });
  const add_to_project = open_add_to_project ? (icon) => open_add_to_project([menu_target(icon)]) : null;
  const add_batch_to_project = open_add_to_project ? () => open_add_to_project(batch.list.map(batch_target)) : null;

  let heading = translate(language, '全部图标');
  if (browse.recent_mode) heading = translate(language, '最近使用');
  else if (browse.favorites_only) heading = translate(language, '我的收藏');
  else if (browse.current_set) heading = current_library?.name ?? browse.current_set;

  const related =
    !search.loading &&
    result.total > 0 &&
    typeof result.matchedQuery === 'string' &&
    result.matchedQuery !== search.committed_query &&
    browse.typed_query.trim() === search.committed_query.trim();

  return (
    <main className="icons-main">
      <div className="icons-heading">
        <h1 className="workspace-heading">{heading}</h1>
        {browse.recent_mode && items.length > 0 && (
          <button type="button" className="secondary-button" onClick={clear_recent}>
            <TrashGlyph size={14} />
            {translate(language, '清空记录')}
          </button>
        )}
        {browse.current_set && !is_custom_set(browse.current_set) && !browse.recent_mode && !browse.favorites_only && <SetUpdateButton language={language} updates={set_updates} prefix={browse.current_set} />}
      </div>
      {browse.favorites_only && !browse.recent_mode && (
        <CollectionTabs projects={false} showFavorites={() => {}} showProjects={show_projects} />
      )}
      <div className="toolbar">
        <SearchBox
          input={icon_search_field_ref}
          label="搜索图标"
          clearLabel="清空搜索"
          placeholder={translate(language, '搜索图标，例如 账户、文件夹、arrow')}
          query={browse.typed_query}
          update={update_query}
          history={search.history}
          suggestions={SUGGESTIONS[language] ?? SUGGESTIONS.zh}
          onClearHistory={search.clear_history}
        />
        <StyleSwitch language={language} style={browse.style_filter} set_style={browse.set_style_filter} library={current_library} />
      </div>
      <ErrorBanner place="icons" />
      {related && <p className="related-note">{`按「${result.matchedQuery}」显示相关结果`}</p>}
      <IconGrid
        ref={grid}
        items={items}
        columns={columns}
        single={Boolean(browse.current_set)}
        colour={colour}
        selected_id={selection.selected_icon?.id ?? null}
        batch={batch.by_id}
        copied_id={copied_id}
        actions={actions}
        observe_width={search.observe_width}
        result_version={search.result_version}
        on_first_painted={on_first_painted}
      >
        {items.length === 0 ? <EmptyGrid
            language={language}
            browse={browse}
            selection={selection}
            search={search}
            sets_count={icons.sets.length}
            installing={Boolean(set_updates.installing)}
            install_icon_set={set_updates.install_icon_set}
            open_catalog={open_catalog}
          /> : undefined}
      </IconGrid>
      {batch.by_id.size > 0 && (
        <BatchBar
          language={language}
          count={batch.by_id.size}
          busy={batch.busy}
          add_to_project={add_batch_to_project}
          export_batch={(format) =>
            batch_export_icons(format, { icons: batch.list, busy: batch.busy, set_busy: batch.set_busy, done: batch.clear })
          }
          clear={batch.clear}
        />
      )}
      <footer className="icons-footer">
        <span className="icons-total">
          {`${format_count(result.total)} ${translate(language, '个图标')}`}
          {search.loading && ` · ${pick(language, '搜索中', 'Searching…')}`}
        </span>
        <Pager language={language} page={browse.page} pages={pages} loading={search.loading} go={browse.set_page} />
      </footer>
      {icon_menu.menu && (
        <IconMenu
          language={language}
          menu={icon_menu.menu}
          recent_mode={browse.recent_mode}
          close={() => icon_menu.set_menu(null)}
          copy_svg={(icon) => copy_icon_svg(icon, selection.selected_icon)}
          copy_png={(icon) => copy_icon_variant('png', icon, selection.selected_icon)}
          toggle_favorite={(icon) => toggle_icon_favorite(icon, selection.set_selected_icon, browse.bump_refresh)}
          remove_recent={remove_recent}
          add_to_project={add_to_project}
        />
      )}
    </main>
  );
}
