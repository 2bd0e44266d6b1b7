import './icons.css';
import { useEffect, useEffectEvent, useRef } from 'react';
import { format_count } from '../../lib/format.js';
import { page_count } from '../../lib/pagers.js';
import { build_icon_svg } from '../../lib/svg/icon_svg.js';
import CollectionTabs from '../../shared/CollectionTabs.jsx';
import { is_custom_set } from '../../shared/custom_sets.js';
import { begin_svg_drag_out, drag_click_suppressed } from '../../shared/drag_out.js';
import ErrorBanner from '../../shared/ErrorBanner.jsx';
import { CircleGlyph, GridGlyph, OpenFolderGlyph, PlusGlyph, RefreshGlyph, ExternalGlyph, TrashGlyph, CubeGlyph } from '../../shared/glyphs.jsx';
import { copy_icon_svg, copy_icon_variant, icon_asset, stroke_for, toggle_icon_favorite, use_copied_icon } from '../../shared/icon_actions.js';
import { end_focus_return, icon_search_field_ref, remember_chosen_icon } from '../../shared/icon_focus.js';
import { get_icon_prefs } from '../../shared/icon_prefs.js';
import { invoke_native, shell_present, BROWSER_PREVIEW_MESSAGE } from '../../shared/invoke_native.js';
import { pick, translate } from '../../shared/language.js';
import { show_error, show_toast } from '../../shared/notices.js';
import { key_belongs_to_control, page_keys_held } from '../../shared/page_keys.js';
import SearchBox from '../../shared/SearchBox.jsx';
import { use_theme_text_color } from '../../shared/theme.js';
import BatchBar from './BatchBar.jsx';
import { batch_export_icons } from './batch_export.js';
import IconGrid from './IconGrid.jsx';
import IconMenu from './IconMenu.jsx';
import { arrow_move, clamp_menu, empty_state, ICON_MENU_HEIGHT } from './icons_logic.js';
import Pager from './Pager.jsx';

const SUGGESTIONS = {
  zh: ['首页', '用户', 'AI', '左箭头', '数据', '购物车', '设置', '删除'],
  en: ['home', 'user', 'ai', 'arrow-left', 'chart', 'cart', 'settings', 'trash'],
};

function StyleSwitch({ language, style, set_style, library }) {
  const no_line = library ? Number(library.lineCount) === 0 : false;
  const no_fill = library ? Number(library.fillCount) === 0 : false;
  const button = (value, label, glyph, disabled, tooltip, aria) => (
    <button
      type="button"
      className={`style-button${style === value ? ' is-active' : ''}`}
      aria-pressed={style === value}
      aria-label={aria}
      title={tooltip}
      disabled={disabled}
      onClick={() => style === value || set_style(value)}
    >
      {glyph}
      <span>{translate(language, label)}</span>
    </button>
  );
  return (
    <div className="style-switch" role="group" aria-label="图标样式">
      {button('all', '全部', <GridGlyph size={14} filled={style === 'all'} />, false, '全部样式（包含双色及其他样式）', '全部样式')}
      {button(
        'line',
        '线性',
        <CircleGlyph size={14} />,
        no_line,
        no_line ? pick(language, '当前图标库没有已分类的线性图标', 'No line icons in this library') : translate(language, '线性'),
      )}
      {button(
        'fill',
        '面性',
        <CircleGlyph size={14} filled />,
        no_fill,
        no_fill ? pick(language, '当前图标库没有已分类的面性图标', 'No solid icons in this library') : translate(language, '面性'),
      )}
    </div>
  );
}

// The set-update button beside the heading; `actions` are the icon-set
// actions (use_icon_set_actions), off until App offers them.
function SetUpdateButton({ language, actions, prefix }) {
  const status = actions.set_status?.[prefix];
  const installing = Boolean(actions.installing);
  const checking = Boolean(actions.checks_running?.has?.(prefix));
  const available = status === 'available';
  const ready = Boolean(actions.install_icon_set && actions.check_icon_set_update);
  let text = translate(language, '检查更新');
  if (installing && actions.installing === prefix) text = pick(language, '正在更新…', 'Updating…');
  else if (checking) text = translate(language, '正在检查…');
  else if (available) text = translate(language, '更新图标库');
  else if (status === 'current') text = translate(language, '已是最新');
  return (
    <button
      type="button"
      className={`set-update${available ? ' is-available' : ''}`}
      aria-label={available ? '更新当前图标库' : '检查当前图标库更新'}
      title={status === 'current' ? '当前已是最新，点击重新检查' : undefined}
      disabled={!ready || installing || checking}
      onClick={() => (available ? actions.install_icon_set(prefix) : actions.check_icon_set_update(prefix))}
    >
      <RefreshGlyph size={14} className={installing || checking ? 'spin' : undefined} />
      {text}
    </button>
  );
}

function EmptyGrid({ language, set_actions, icons, browse }) {
  if (!shell_present) {
    return (
      <div className="empty-state">
        <CubeGlyph size={30} />
        <h2>在桌面应用中打开图库</h2>
        <p>{BROWSER_PREVIEW_MESSAGE}</p>
      </div>
    );
  }
  if (icons.loading) {
    return (
      <div className="empty-state">
        <RefreshGlyph size={26} className="spin" />
        <p>正在查询本地图标…</p>
      </div>
    );
  }
  const state = empty_state({
    committed_query: icons.committed_query,
    recent_mode: browse.recent_mode,
    favorites_only: browse.favorites_only,
    sets_count: icons.sets.length,
    style_filter: browse.style_filter,
    current_set: browse.current_set,
  });
  const [hint_zh, hint_en] = state.hint;
  const search_all = () => {
    browse.set_current_set(null);
    browse.set_favorites_only(false);
    browse.set_style_filter('all');
    browse.set_page(0);
    browse.set_selected_icon(null);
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
            <button type="button" className="primary-button" disabled={!set_actions.install_icon_set || Boolean(set_actions.installing)} onClick={() => set_actions.install_icon_set('lucide')}>
              <PlusGlyph size={15} />
              {translate(language, '安装 Lucide')}
            </button>
            <button type="button" className="secondary-button" disabled={!set_actions.open_catalog} onClick={() => set_actions.open_catalog()}>
              <ExternalGlyph size={15} />
              {translate(language, '浏览全部图标库')}
            </button>
          </>
        )}
      </div>
    </div>
  );
}

// The icons workspace's main column. `browse` and `icons` are its state
// (use_icon_browse, use_icons_state); `set_actions` the icon-set actions;
// `add_to_project(targets)` opens the add-to-project dialog; `dialog_open`
// holds the grid's keys back; `on_first_painted` runs once the grid's first
// rows are on the screen.
export default function IconsView({ language, browse, icons, set_actions, add_to_project: open_add_to_project, show_projects, dialog_open, on_first_painted }) {
  const { result, columns } = icons;
  const items = result.items;
  const pages = page_count(result.total, icons.page_size);
  const colour = use_theme_text_color();
  const copied_id = use_copied_icon();
  const grid = useRef(null);
  const current_library = icons.sets.find((set) => set.prefix === browse.current_set) ?? null;


  // The card the first click of a double click chose. That click opens the
  // detail panel, which narrows the grid before the second click: the second
  // click may land on another card or on the panel, and the double click still
  // belongs to this card.
  const first_click = useRef(null);

  const actions = useRef(null);
  actions.current = {
    mouse_down(event, icon) {
      begin_svg_drag_out(event, () => {
        const prefs = get_icon_prefs();
        const selected = browse.selected_icon;
        return { name: `${icon.library}-${icon.name}`, svg: build_icon_svg(icon, prefs.color, prefs.size, stroke_for(icon, selected)) };
      });
    },
    click(event, icon) {
      if (drag_click_suppressed()) return;
      if (event.detail === 1) first_click.current = icon;
      if (event.metaKey || event.ctrlKey) {
        icons.toggle_batch(icon);
        return;
      }
      browse.set_selected_icon(icon);
      remember_chosen_icon(icon.id);
      if (event.detail === 0) {
        requestAnimationFrame(() => document.querySelector('[data-detail-collapse]')?.focus());
      }
    },
    context_menu(event, icon) {
      event.preventDefault();
      icons.set_icon_menu({ icon, ...clamp_menu(event.clientX, event.clientY, window.innerWidth, window.innerHeight, ICON_MENU_HEIGHT) });
    },
    quick_copy(icon) {
      copy_icon_svg(icon, browse.selected_icon);
    },
  };

  // A double click copies the card its first click chose; its second click
  // does nothing else (it neither selects another card nor presses a button
  // of the panel). Seen on the window before any handler of the page.
  const copy_double_clicked = useEffectEvent((icon) => copy_icon_svg(icon, browse.selected_icon));
  useEffect(() => {
    const on_click = (event) => {
      if (event.detail === 1) first_click.current = null;
      else if (event.detail === 2 && first_click.current) {
        event.preventDefault();
        event.stopPropagation();
      }
    };
    const on_double_click = (event) => {
      const icon = first_click.current;
      if (!icon) return;
      first_click.current = null;
      event.stopPropagation();
      copy_double_clicked(icon);
    };
    window.addEventListener('click', on_click, true);
    window.addEventListener('dblclick', on_double_click, true);
    return () => {
      window.removeEventListener('click', on_click, true);
      window.removeEventListener('dblclick', on_double_click, true);
    };
  }, []);

  // An answer is in place, and the grid's focus has followed it.
  useEffect(end_focus_return, [icons.result_version]);

  // The grid's own keys: copy, arrows and page turns.
  const grid_key = useEffectEvent((event) => {
    if (event.defaultPrevented || event.isComposing || page_keys_held()) return;
    if (dialog_open || browse.set_menu || icons.icon_menu || icons.loading) return;
    if (key_belongs_to_control(event.target)) return;
    const selected = browse.selected_icon;
    if ((event.metaKey || event.ctrlKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === 'c') {
      const text_selected = (window.getSelection?.()?.toString() ?? '') !== '';
      if (selected && !text_selected) {
        event.preventDefault();
        copy_icon_svg(selected, selected);
      }
      return;
    }
    if (event.metaKey || event.ctrlKey || event.altKey || event.shiftKey) return;
    const index = selected ? items.findIndex((icon) => icon.id === selected.id) : -1;
    const move = arrow_move(event.key, index, items.length, icons.columns, browse.page, pages);
    if (!move) return;
    event.preventDefault();
    if (move.page !== undefined) {
      browse.set_page(move.page);
    } else {
      const icon = items[move.index];
      browse.set_selected_icon(icon);
      grid.current?.show_index(move.index);
      // Escape returns the focus to the card chosen last, by click or key.
      remember_chosen_icon(icon.id);
    }
  });
  useEffect(() => {
    const on_key = (event) => grid_key(event);
    window.addEventListener('keydown', on_key);
    return () => window.removeEventListener('keydown', on_key);
  }, []);

  const update_query = (text) => {
    browse.set_typed_query(text);
    browse.set_selected_icon(null);
  };

  const clear_recent = async () => {
    try {
      await invoke_native('clear_recent_icons');
    } catch (error) {
      show_error(String(error));
      return;
    }
    browse.set_selected_icon(null);
    icons.clear_result();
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
    browse.set_selected_icon((selected) => (selected?.id === icon.id ? null : selected));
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
  const add_batch_to_project = open_add_to_project ? () => open_add_to_project(icons.batch_list.map(batch_target)) : null;

  let heading = translate(language, '全部图标');
  if (browse.recent_mode) heading = translate(language, '最近使用');
  else if (browse.favorites_only) heading = translate(language, '我的收藏');
  else if (browse.current_set) heading = current_library?.name ?? browse.current_set;

  const related =
    !icons.loading &&
    result.total > 0 &&
    typeof result.matchedQuery === 'string' &&
    result.matchedQuery !== icons.committed_query &&
    browse.typed_query.trim() === icons.committed_query.trim();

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
        {browse.current_set && !is_custom_set(browse.current_set) && !browse.recent_mode && !browse.favorites_only && <SetUpdateButton language={language} actions={set_actions} prefix={browse.current_set} />}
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
          history={icons.history}
          suggestions={SUGGESTIONS[language] ?? SUGGESTIONS.zh}
          onClearHistory={icons.clear_history}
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
        selected_id={browse.selected_icon?.id ?? null}
        batch={icons.batch}
        copied_id={copied_id}
        actions={actions}
        observe_width={icons.observe_width}
        result_version={icons.result_version}
        on_first_painted={on_first_painted}
      >
        {items.length === 0 ? <EmptyGrid language={language} set_actions={set_actions} icons={icons} browse={browse} /> : undefined}
      </IconGrid>
      {icons.batch.size > 0 && (
        <BatchBar
          language={language}
          count={icons.batch.size}
          busy={icons.batch_busy}
          add_to_project={add_batch_to_project}
          export_batch={(format) =>
            batch_export_icons(format, { icons: icons.batch_list, busy: icons.batch_busy, set_busy: icons.set_batch_busy, done: icons.clear_batch })
          }
          clear={icons.clear_batch}
        />
      )}
      <footer className="icons-footer">
        <span className="icons-total">
          {`${format_count(result.total)} ${translate(language, '个图标')}`}
          {icons.loading && ` · ${pick(language, '搜索中', 'Searching…')}`}
        </span>
        <Pager language={language} page={browse.page} pages={pages} loading={icons.loading} go={browse.set_page} />
      </footer>
      {icons.icon_menu && (
        <IconMenu
          language={language}
          menu={icons.icon_menu}
          recent_mode={browse.recent_mode}
          close={() => icons.set_icon_menu(null)}
          copy_svg={(icon) => copy_icon_svg(icon, browse.selected_icon)}
          copy_png={(icon) => copy_icon_variant('png', icon, browse.selected_icon)}
          toggle_favorite={(icon) => toggle_icon_favorite(icon, browse)}
          remove_recent={remove_recent}
          add_to_project={add_to_project}
        />
      )}
    </main>
  );
}
