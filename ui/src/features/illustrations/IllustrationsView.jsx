import './illustrations.css';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { illustration_pager_pages, page_count } from '../../lib/pagers.js';
import { illustration_asset_key } from '../../lib/project_exports.js';
import { validate_import_svg } from '../../lib/svg/import_check.js';
import { apply_recolor } from '../../lib/svg/recolor.js';
import { sanitize_svg } from '../../lib/svg/sanitize.js';
import { illustration_scenes, imported_series_id, is_imported_series, merge_imported_series, series_hide_id } from '../../lib/svg/series.js';
import CollectionTabs from '../../shared/CollectionTabs.jsx';
import { use_on_data_restored } from '../../shared/data_restore.js';
import { begin_svg_drag_out, drag_click_suppressed } from '../../shared/drag_out.js';
import { CheckGlyph, CloseGlyph, OpenFolderGlyph, RefreshGlyph } from '../../shared/glyphs.jsx';
import { open_import_series } from '../../shared/import_series.js';
import { invoke_native, shell_present } from '../../shared/invoke_native.js';
import { pick, translate } from '../../shared/language.js';
import { is_menu_key } from '../../shared/menu_key.js';
import { key_belongs_to_control, page_keys_held } from '../../shared/page_keys.js';
import Pager from '../../shared/Pager.jsx';
import { copy_png_to_clipboard } from '../../shared/png_clipboard.js';
import SearchBox from '../../shared/SearchBox.jsx';
import { read_stored, storage_keys, write_stored } from '../../shared/storage_keys.js';
import { use_toast_place } from '../../shared/toast_place.js';
import { use_drag_order } from '../../shared/use_drag_order.js';
import IllustrationDetail from './IllustrationDetail.jsx';
import IllustrationGrid from './IllustrationGrid.jsx';
import IllustrationMenu from './IllustrationMenu.jsx';
import IllustrationsSidebar from './IllustrationsSidebar.jsx';
import {
  BATCH_LIMIT_MESSAGE,
  DEFAULT_SERIES_NAME,
  drag_name,
  empty_state,
  export_base,
  filter_illustrations,
  illustration_page_size,
  import_failures_banner,
  import_notice,
  import_target_chips,
  menu_position,
  NOTICE_MS,
  PNG_COPY_SIZE,
  query_tokens,
  reanchor_illustration_page,
  renamed,
  search_text,
  shown_title,
  visible_items,
  visible_series,
  within_batch_limits,
} from './illustrations_logic.js';
import ImportTargetDialog from './ImportTargetDialog.jsx';
import RemoveConfirm from './RemoveConfirm.jsx';
import RenameSeriesDialog from './RenameSeriesDialog.jsx';
import { use_browse_state } from './use_browse_state.js';
import { fetch_illustration_svg, use_illustrations_data } from './use_illustrations_data.js';

export const UPDATED_EVENT = 'kemrit-illustrations-updated';
const series_key = (series) => series.id;
const EMPTY_RECOLOR = Object.freeze({});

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

// The illustrations workspace: its sidebar, the searchable and paged grid of
// the catalog's packs and the user's imported series, and the detail of the
// selected illustration. `render_projects` (while the projects workspace is
// open in this mode) fills the main column instead of the grid.
export default function IllustrationsView({ app, render_projects }) {
  const { language } = app;
  const english = language === 'en';
  const browse = use_browse_state(app.illustration_browse);
  const { series, query, scene, favorites_only, page, columns } = browse;

  const [reload, set_reload] = useState(0);
  const [favorites_reload, set_favorites_reload] = useState(0);
  const [error, set_error] = useState('');
  const [notice, set_notice] = useState({ text: '', at: 0 });
  const [renames, set_renames] = useState(() => read_stored(storage_keys.illustration_library_names));
  const [selected, set_selected] = useState(null);
  const [busy, set_busy] = useState(false);
  const busy_ref = useRef(false);
  const [importing, set_importing] = useState(false);
  const [loaded, set_loaded] = useState(null);
  const [recolor, set_recolor] = useState(EMPTY_RECOLOR);
  const [target_choice, set_target_choice] = useState(null);
  const [preview_bg, set_preview_bg_state] = useState(() => read_stored(storage_keys.illustration_preview_bg));
  const [import_files, set_import_files] = useState(null);
  const [renaming, set_renaming] = useState(null);
  const [menu, set_menu] = useState(null);
  const [confirm, set_confirm] = useState(null);
  const scroll_ref = useRef(null);
  const search_field = useRef(null);
  const chosen_card = useRef(null);
  const file_input = useRef(null);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const notify = useCallback((text) => set_notice({ text, at: performance.now() }), []);
  const notice_ref = useRef(null);
  use_toast_place(notice_ref, notice.text);
  useEffect(() => {
    if (!notice.text) return undefined;
    const timer = setTimeout(() => set_notice({ text: '', at: 0 }), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice]);

  const data = use_illustrations_data({
    reload,
    favorites_reload,
    started: () => set_error(''),
    loaded: (catalog, hidden) => {
      // The current series stays only while it is still there and shown.
      browse.set_series((current) =>
        current && catalog.libraries.some((l) => l.id === current) && !hidden.has(series_hide_id(current)) ? current : null,
      );
    },
    failed: set_error,
  });
  const { catalog, hidden, favorites, favorites_loaded } = data;

  // --- what is shown ---------------------------------------------------
  const series_list = useMemo(() => visible_series(catalog, hidden, renames), [catalog, hidden, renames]);
  const order = use_drag_order(storage_keys.illustration_library_order.key, series_list, series_key);
  const series_by_id = useMemo(() => new Map(series_list.map((s) => [s.id, s])), [series_list]);
  const items = useMemo(() => visible_items(catalog, hidden), [catalog, hidden]);
  const texts = useMemo(() => {
    const names = new Map((catalog?.libraries ?? []).map((l) => [l.id, l.name]));
    const cache = new Map();
    return (item) => {
      let text = cache.get(item);
      if (text === undefined) {
        text = search_text(item, names.get(item.library));
        cache.set(item, text);
      }
      return text;
    };
  }, [catalog]);
  const counts = useMemo(() => {
    const map = new Map();
    for (const item of items) map.set(item.library, (map.get(item.library) ?? 0) + 1);
    return map;
  }, [items]);
  const favorites_count = useMemo(() => items.filter((item) => favorites.has(item.id)).length, [items, favorites]);
  const scene_expression = illustration_scenes.find((s) => s.name === scene)?.expression ?? null;
  const filtered = useMemo(
    () => filter_illustrations(items, { series, favorites_only, favorites, scene: scene_expression, tokens: query_tokens(query) }, texts),
    [items, series, favorites_only, favorites, scene_expression, query, texts],
  );
  const page_size = illustration_page_size(columns);
  const pages = page_count(filtered.length, page_size);
  const page_shown = Math.min(page, pages - 1);
  const page_items = useMemo(() => filtered.slice(page_shown * page_size, (page_shown + 1) * page_size), [filtered, page_shown, page_size]);
  const selected_series = selected ? series_by_id.get(selected.library) : undefined;

  // --- paging ----------------------------------------------------------
  const last_size = useRef(page_size);
  const latest = useRef(null);
  latest.current = { filtered, selected, page, pages, page_size, app, browse, render_projects, loaded, recolor };
  // A new page size keeps the selected item (else the page's first) in view;
  // a shorter list pulls the page back.
  useLayoutEffect(() => {
    if (!catalog) return;
    const old_size = last_size.current;
    last_size.current = page_size;
    if (old_size !== page_size) {
      const { selected: chosen, filtered: list, page: current } = latest.current;
      const index = chosen ? list.findIndex((item) => item.id === chosen.id) : -1;
      browse.set_page(reanchor_illustration_page({ page: current, old_size, new_size: page_size, selected_index: index, count: list.length }));
      if (chosen) {
        requestAnimationFrame(() => {
          const card = [...(scroll_ref.current?.querySelectorAll('.illustration-card') ?? [])].find((c) => c.dataset.id === chosen.id);
          card?.scrollIntoView?.({ block: 'nearest' });
        });
      }
    } else if (page > pages - 1 && (!favorites_only || favorites_loaded)) {
      browse.set_page(pages - 1);
    }
  }, [catalog, page_size, pages]);

  useLayoutEffect(() => {
    scroll_ref.current?.scrollTo?.(0, 0);
  }, [page_shown, query, series, favorites_only, scene]);

  // --- choosing --------------------------------------------------------
  const choose = useCallback(
    ({ series: next = null, favorites = false }) => {
      app.leave_projects();
      browse.set_series(next);
      browse.set_favorites_only(favorites);
      browse.set_scene(null);
      set_selected(null);
      browse.set_page(0);
    },
    [app, browse],
  );

  const show_all = () => {
    browse.set_series(null);
    browse.set_scene(null);
    browse.set_favorites_only(false);
    browse.set_page(0);
  };

  const update_query = (text) => {
    browse.set_query(text);
    browse.set_page(0);
    set_selected(null);
  };

  const focus_search = () => {
    search_field.current?.focus();
    search_field.current?.select?.();
  };

  const collapse = () => {
    set_selected(null);
    if (chosen_card.current?.isConnected) chosen_card.current.focus();
    else search_field.current?.focus();
  };

  // A new selection starts with its own colours and loads its SVG text.
  useEffect(() => {
    set_recolor(EMPTY_RECOLOR);
    set_target_choice(null);
    set_loaded(null);
    if (!selected) return undefined;
    let live = true;
    (async () => {
      try {
        const text = selected.svg ?? (await fetch_illustration_svg(selected, '本地 SVG 读取失败'));
        if (live) set_loaded({ id: selected.id, text: sanitize_svg(text) });
      } catch {
        // no text: no swatches; the actions fetch the file again
      }
    })();
    return () => {
      live = false;
    };
  }, [selected]);

  // The reload event of a drop import, and the restore of a backup.
  useEffect(() => {
    const on_update = (event) => {
      set_reload((n) => n + 1);
      const id = event.detail?.seriesId;
      if (!id) return;
      const { browse } = latest.current;
      browse.set_query('');
      browse.set_scene(null);
      browse.set_favorites_only(false);
      browse.set_series(id);
      browse.set_page(0);
    };
    window.addEventListener(UPDATED_EVENT, on_update);
    return () => window.removeEventListener(UPDATED_EVENT, on_update);
  }, []);

  // A backup restore replaced the database and the stored order and names.
  use_on_data_restored(() => {
    order.reloadOrder();
    set_renames(read_stored(storage_keys.illustration_library_names));
    set_selected(null);
    set_reload((n) => n + 1);
    set_favorites_reload((n) => n + 1);
  });

  // --- SVG text for what leaves the screen -------------------------------
  // The selected drawing as shown: loaded and recoloured, else its inline
  // text, else its file fetched again.
  const current_svg = async (item = selected, colours = recolor) => {
    if (!item) throw new Error('请选择插画');
    const { loaded: text } = latest.current;
    if (text?.id === item.id && text.text) return apply_recolor(text.text, colours);
    if (item.svg) return apply_recolor(item.svg, colours);
    return apply_recolor(sanitize_svg(await fetch_illustration_svg(item, '本地 SVG 读取失败')), colours);
  };
  // Every SVG that leaves the page (copy, PNG, export, drag, project) is
  // cleaned once more on its way out.
  const outgoing_svg = async (item, colours) => sanitize_svg(await current_svg(item, colours));

  const run_busy = async (action, failure_prefix) => {
    if (busy_ref.current) return;
    busy_ref.current = true;
    set_busy(true);
    try {
      await action();
    } catch (failure) {
      if (mounted.current) set_error(`${failure_prefix}${String(failure)}`);
    } finally {
      busy_ref.current = false;
      if (mounted.current) set_busy(false);
    }
  };

  const copy_png = () =>
    run_busy(async () => {
      await copy_png_to_clipboard(await outgoing_svg(), PNG_COPY_SIZE);
      notify('高清 PNG 图片已复制');
    }, '复制 PNG 失败：');

  const copy_svg = () =>
    run_busy(async () => {
      const svg = await outgoing_svg();
      const { writeText } = await import('../../shell/clipboard.js');
      await writeText(svg);
      notify('SVG 已复制');
    }, '操作失败，请重试：');

  const export_svg = () =>
    run_busy(async () => {
      const item = selected;
      const svg = await outgoing_svg();
      const { save } = await import('../../shell/dialog.js');
      const path = await save({ defaultPath: `${export_base(item)}.svg`, filters: [{ name: 'SVG', extensions: ['svg'] }] });
      if (typeof path !== 'string' || path === '') return;
      const { writeTextFile } = await import('../../shell/fs.js');
      await writeTextFile(path, svg);
      notify('SVG 已导出');
    }, '操作失败，请重试：');

  const toggle_favorite = () =>
    run_busy(async () => {
      const item = selected;
      const value = !favorites.has(item.id);
      await invoke_native('illustration_favorite', { id: item.id, value });
      data.set_favorites((set) => {
        const next = new Set(set);
        if (value) next.add(item.id);
        else next.delete(item.id);
        return next;
      });
    }, '收藏保存失败：');

  const add_to_project = app.open_add_to_project
    ? () => {
        const item = selected;
        const owner = selected_series;
        const colours = recolor;
        app.open_add_to_project([
          {
            load: async () => ({
              key: illustration_asset_key(item.id),
              title: item.title,
              kind: 'illustration',
              svg: await outgoing_svg(item, colours),
              license: owner?.license ?? '',
              source: owner?.shown_name ?? '',
            }),
          },
        ]);
      }
    : null;

  const map_colour = (source, colour, make_target) => {
    if (make_target) set_target_choice(source);
    set_recolor((map) => ({ ...map, [source]: colour }));
  };

  const set_preview_bg = (value) => {
    set_preview_bg_state(value);
    write_stored(storage_keys.illustration_preview_bg, value);
  };

  const search_tag = (tag) => {
    browse.set_query(tag);
    browse.set_page(0);
    set_selected(null);
  };

  // --- cards -----------------------------------------------------------
  const actions = useRef(null);
  actions.current = {
    mouse_down(event, item) {
      begin_svg_drag_out(event, () => {
        const { selected: chosen, loaded: text, recolor: colours } = latest.current;
        const name = drag_name(item);
        if (chosen?.id === item.id && text?.id === item.id && text.text) return { name, svg: sanitize_svg(apply_recolor(text.text, colours)) };
        if (item.svg) return { name, svg: sanitize_svg(item.svg) };
        return fetch_illustration_svg(item, '本地 SVG 读取失败').then((svg) => ({ name, svg: sanitize_svg(svg) }));
      });
    },
    click(event, item) {
      if (drag_click_suppressed()) return;
      chosen_card.current = event.currentTarget;
      set_selected(item);
      if (event.detail === 0) requestAnimationFrame(() => document.querySelector('[data-illustration-collapse]')?.focus());
    },
    context_menu(event, item) {
      open_menu(event, { kind: 'item', item });
    },
    key_down(event, item) {
      if (is_menu_key(event)) {
        event.preventDefault();
        open_menu(event, { kind: 'item', item }, true);
      }
    },
  };

  // --- menus and dialogs -------------------------------------------------
  const keyboard_menu_at = useRef(0);
  // `opener`: the element the menu belongs to and gives the focus back to.
  function open_menu(event, target, from_keyboard = false, opener = event.currentTarget) {
    event.preventDefault();
    // The context-menu key also sends a contextmenu event: one menu.
    if (!from_keyboard && performance.now() - keyboard_menu_at.current < 400) return;
    let x = event.clientX;
    let y = event.clientY;
    if (from_keyboard || (x === 0 && y === 0) || x === undefined) {
      const box = opener.getBoundingClientRect();
      x = box.left;
      y = box.bottom;
      if (from_keyboard) keyboard_menu_at.current = performance.now();
    }
    set_menu({ target, opener, ...menu_position(x, y, window.innerWidth, window.innerHeight) });
  }

  const name_of_target = (target) => (target.kind === 'series' ? translate(language, target.series.shown_name) : shown_title(target.item, language));

  const close_confirm = () => {
    const opener = confirm?.opener;
    set_confirm(null);
    requestAnimationFrame(() => opener?.isConnected && opener.focus());
  };

  const remove = async (target) => {
    if (target.kind === 'series') {
      const { id } = target.series;
      await invoke_native('remove_illustration', { id: series_hide_id(id) });
      data.set_hidden((set) => new Set(set).add(series_hide_id(id)));
      set_selected((chosen) => (chosen?.library === id ? null : chosen));
      if (browse.series === id) {
        browse.set_series(null);
        browse.set_query('');
        browse.set_scene(null);
        browse.set_page(0);
      }
      const name = name_of_target(target);
      notify(english ? `Moved "${name}" to Trash` : `已移入回收站「${name}」`);
    } else {
      const { id } = target.item;
      await invoke_native('remove_illustration', { id });
      if (id.startsWith('imported/')) {
        data.set_catalog((current) => ({ ...current, items: current.items.filter((item) => item.id !== id) }));
        data.set_favorites((set) => {
          const next = new Set(set);
          next.delete(id);
          return next;
        });
      } else {
        data.set_hidden((set) => new Set(set).add(id));
      }
      set_selected((chosen) => (chosen?.id === id ? null : chosen));
      notify(english ? 'Moved to Trash' : '已移入回收站');
    }
    app.refresh_trash_count?.();
    close_confirm();
  };

  const save_rename = (name) => {
    const next = renamed(renames, renaming, name);
    set_renames(next);
    write_stored(storage_keys.illustration_library_names, next);
    notify(`已重命名为「${name}」`);
    set_renaming(null);
  };

  // --- import ----------------------------------------------------------
  const pick_files = (input) => {
    const files = [...(input.files ?? [])];
    input.value = '';
    if (files.length === 0 || importing || !catalog) return;
    set_import_files(files);
  };

  const run_import = async (name) => {
    const files = import_files;
    set_import_files(null);
    set_error('');
    set_importing(true);
    try {
      if (!within_batch_limits(files)) throw new Error(BATCH_LIMIT_MESSAGE);
      // All files at once: reading one and hashing another overlap with the
      // checks in between; the answers keep the files' order.
      const checked = await Promise.all(
        files.map(async (file) => {
          try {
            return { item: { ...(await validate_import_svg(file)), collection: name } };
          } catch (failure) {
            return { failure: `${file.name}：${failure?.message ?? String(failure)}` };
          }
        }),
      );
      const passed = checked.filter((c) => c.item).map((c) => c.item);
      const failures = checked.filter((c) => c.failure).map((c) => c.failure);
      let added = 0;
      if (passed.length > 0) {
        const target = imported_series_id(name);
        const opened = await open_import_series(target, language);
        if (!mounted.current) return;
        if (opened.error) {
          set_error(opened.error);
          return;
        }
        if (opened.restored) {
          data.set_hidden((set) => {
            const next = new Set(set);
            next.delete(series_hide_id(target));
            return next;
          });
        }
        added = Number(await invoke_native('import_illustrations', { items: passed }));
        const imported = await invoke_native('imported_illustrations');
        if (!mounted.current) return;
        data.set_catalog((current) => merge_imported_series(current, imported));
        browse.set_query('');
        choose({ series: target });
      }
      if (!mounted.current) return;
      notify(import_notice({ added, passed: passed.length, failed: failures.length, name }));
      if (failures.length > 0) set_error(import_failures_banner(failures));
    } catch (failure) {
      if (mounted.current) set_error(`导入失败：${String(failure)}`);
    } finally {
      if (mounted.current) set_importing(false);
      if (file_input.current) file_input.current.value = '';
    }
  };

  const import_preset = series && is_imported_series(series) ? (series_by_id.get(series)?.shown_name ?? DEFAULT_SERIES_NAME) : DEFAULT_SERIES_NAME;

  // --- keys --------------------------------------------------------------
  useEffect(() => {
    const on_key = (event) => {
      const { app: a, browse, render_projects: projects, selected: chosen, page: current, pages: count } = latest.current;
      if (event.defaultPrevented || event.isComposing || page_keys_held() || projects) return;
      if (a.settings_open || a.catalog_open) return;
      if ((event.metaKey || event.ctrlKey) && event.key.toLowerCase() === 'k') {
        event.preventDefault();
        search_field.current?.focus();
        search_field.current?.select?.();
        return;
      }
      if (event.metaKey || event.ctrlKey || event.altKey || event.shiftKey) return;
      if (event.key === 'Escape') {
        if (!chosen || document.querySelector('[role="menu"]')) return;
        event.preventDefault();
        set_selected(null);
        if (chosen_card.current?.isConnected) chosen_card.current.focus();
        else search_field.current?.focus();
        return;
      }
      if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
      if (key_belongs_to_control(event.target)) return;
      const shown = Math.min(current, count - 1);
      const next = event.key === 'ArrowLeft' ? shown - 1 : shown + 1;
      if (next < 0 || next > count - 1) return;
      event.preventDefault();
      browse.set_page(next);
    };
    window.addEventListener('keydown', on_key);
    return () => window.removeEventListener('keydown', on_key);
  }, []);

  // --- render ------------------------------------------------------------
  const projects_shown = Boolean(render_projects);
  let active = null;
  if (!projects_shown) active = favorites_only ? 'favorites' : (series ?? 'all');

  let heading = translate(language, '全部插画');
  if (favorites_only) heading = translate(language, '我的收藏');
  else if (series) heading = translate(language, series_by_id.get(series)?.shown_name ?? series);

  const empty = empty_state({ query, series, favorites_only, scene });
  const act_on_empty = () => {
    if (empty.action === 'clear_query') {
      update_query('');
      focus_search();
    } else {
      show_all();
    }
  };

  const series_name_of = (item) => (series ? null : translate(language, series_by_id.get(item.library)?.shown_name ?? item.library));
  const license_line = (() => {
    if (!selected_series) return '';
    const name = translate(language, selected_series.shown_name);
    return selected_series.license ? `${name} · ${selected_series.license}` : name;
  })();

  let main_body;
  if (projects_shown) {
    main_body = render_projects(
      () => choose({ favorites: true }),
      (mode) => {
        browse.set_query('');
        show_all();
        app.browse_for_project(mode);
      },
    );
  } else {
    main_body = (
      <main className="illustrations-main">
        <div className="illustrations-heading">
          <h1 className="workspace-heading">{heading}</h1>
        </div>
        {favorites_only && <CollectionTabs projects={false} showFavorites={() => {}} showProjects={app.show_projects} />}
        <div className="toolbar illustrations-toolbar">
          <SearchBox
            input={search_field}
            label="搜索插画"
            clearLabel="清空插画搜索"
            placeholder={translate(language, '搜索插画，例如 人物、阅读、咖啡、camera')}
            query={query}
            update={update_query}
          />
        </div>
        <div className="scene-chips" role="group" aria-label="插画场景">
          {[null, ...illustration_scenes.map((s) => s.name)].map((name) => (
            <button
              key={name ?? 'all'}
              type="button"
              className={`chip${scene === name ? ' is-active' : ''}`}
              aria-pressed={scene === name}
              onClick={() => {
                browse.set_scene(name);
                browse.set_page(0);
                set_selected(null);
              }}
            >
              {translate(language, name ?? '全部场景')}
            </button>
          ))}
        </div>
        {error && (
          <div className="error-banner" role="alert">
            <span className="error-text">{error}</span>
            <button type="button" className="secondary-button" onClick={() => set_reload((n) => n + 1)}>
              {pick(language, '重试', 'Retry')}
            </button>
            <button type="button" className="icon-button" aria-label="关闭插画错误" title="关闭插画错误" onClick={() => set_error('')}>
              <CloseGlyph size={16} />
            </button>
          </div>
        )}
        {catalog ? (
          <>
            <IllustrationGrid
              scroll_ref={scroll_ref}
              items={page_items}
              language={language}
              series_name_of={series_name_of}
              favorites={favorites}
              selected_id={selected?.id ?? null}
              actions={actions}
              columns={columns}
              set_columns={browse.set_columns}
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
                go={browse.set_page}
                previous_label="插画上一页"
                next_label="插画下一页"
                jump_label="跳转页码"
              />
            </footer>
          </>
        ) : (
          <div className="empty-state illustrations-loading">
            {error ? <p>{translate(language, '插画加载失败')}</p> : (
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

  return (
    <>
      <aside className="library-sidebar">
        <IllustrationsSidebar
          language={language}
          order={order}
          counts={counts}
          all_count={items.length}
          favorites_count={favorites_count}
          active={active}
          importing={importing}
          can_import={Boolean(catalog)}
          file_input={file_input}
          pick_files={pick_files}
          choose={choose}
          open_rename={set_renaming}
          open_menu={open_menu}
        />
      </aside>
      <div className="workspace">
        {main_body}
        {!projects_shown && selected && selected_series && (
          <IllustrationDetail
            language={language}
            item={selected}
            license_line={license_line}
            favorite={favorites.has(selected.id)}
            favorites_loaded={favorites_loaded}
            busy={busy}
            detail={{ text: loaded?.id === selected.id ? loaded.text : null, recolor, target_choice, preview_bg }}
            browse_bar={app.project_browse_bar ?? null}
            actions={{
              collapse,
              set_preview_bg,
              toggle_favorite,
              add_to_project,
              choose_target: set_target_choice,
              map_colour,
              reset_colours: () => set_recolor(EMPTY_RECOLOR),
              notify,
              search_tag,
              copy_png,
              copy_svg,
              export_svg,
            }}
          />
        )}
      </div>
      {notice.text && (
        <div ref={notice_ref} className="toast illustrations-notice" role="status">
          <CheckGlyph size={16} />
          <span className="toast-text">{notice.text}</span>
        </div>
      )}
      {menu && (
        <IllustrationMenu
          language={language}
          menu={menu}
          close={() => set_menu(null)}
          rename={(target) => set_renaming(target.series)}
          remove={(target) => set_confirm({ target, opener: menu.opener })}
        />
      )}
      {confirm && <RemoveConfirm language={language} target={confirm.target} name={name_of_target(confirm.target)} remove={remove} close={close_confirm} />}
      {renaming && <RenameSeriesDialog language={language} shown_name={renaming.shown_name} save={save_rename} close={() => set_renaming(null)} />}
      {import_files && (
        <ImportTargetDialog
          language={language}
          count={import_files.length}
          chips={import_target_chips(order.orderedItems)}
          preset={import_preset}
          importing={importing}
          confirm={run_import}
          close={() => set_import_files(null)}
        />
      )}
    </>
  );
}
