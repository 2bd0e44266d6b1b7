import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { columns_for_width, icon_page_size, reanchor_page } from '../../lib/pagers.js';
import { end_focus_return } from '../../shared/icon_focus.js';
import { invoke_native, shell_present } from '../../shared/invoke_native.js';
import { show_error } from '../../shared/notices.js';
import { read_stored, remove_stored, storage_keys, write_stored } from '../../shared/storage_keys.js';
import { filter_recent, INITIAL_COLUMNS, push_history, RECENT_LIMIT, SEARCH_DEBOUNCE_MS, sort_libraries } from './icons_logic.js';
import { search_args, take_startup_answer, take_startup_search } from './startup_search.js';

const EMPTY_RESULT = Object.freeze({ items: [], total: 0, elapsedMs: 0 });

// The icons view's own state, held by App so that it outlives the view while
// another workspace is shown, by concern: the set list (`sets`); the search
// (the committed query, its results, the grid's columns, the history); the
// batch selection (`batch`); and the icon context menu (`icon_menu`).
// `browse` is what the grid shows (use_icon_browse), `selected_icon` the
// icon whose detail panel is open.
export function use_icons_state(browse, selected_icon) {
  const { typed_query, current_set, favorites_only, recent_mode, page, refresh_counter, style_filter } = browse;
  const [sets, set_sets] = useState([]);
  const [committed_query, set_committed_query] = useState('');
  const [columns, set_columns] = useState(INITIAL_COLUMNS);
  const page_size = icon_page_size(columns);
  // What a `search` for the grid asks now (the recent icons aside).
  const search_request = useMemo(
    () => search_args({ query: committed_query, library: current_set, favorites: favorites_only, page, style: style_filter, page_size }),
    [committed_query, current_set, favorites_only, page, style_filter, page_size],
  );
  // The start-up search's answer, when it is already here as the view
  // mounts, is the first request's answer: the frame and the grid's first
  // rows are then built in one render, and laid out once.
  const [mount_answer] = useState(() => (recent_mode ? null : take_startup_answer(search_request)));
  const answered_at_mount = useRef(mount_answer !== null);
  const [result, set_result] = useState(mount_answer ?? EMPTY_RESULT);
  // Bumped with every accepted answer: the grid scrolls back to the top.
  const [result_version, set_result_version] = useState(mount_answer === null ? 0 : 1);
  // Loading while a request is out: the first one too, unless the start-up
  // answer is already here.
  const [loading, set_loading] = useState(shell_present && mount_answer === null);
  // Whether a request has ended yet (answered or failed).
  const [first_settled, set_first_settled] = useState(mount_answer !== null);
  const [batch, set_batch] = useState(() => new Map());
  const [batch_busy, set_batch_busy] = useState(false);
  const [icon_menu, set_icon_menu] = useState(null);
  const [history, set_history] = useState(() => read_stored(storage_keys.search_history));
  const request_counter = useRef(0);

  const latest = useRef(null);
  latest.current = { page, page_size, columns, items: result.items, selected: selected_icon, set_page: browse.set_page };

  // The set list: at start and after every change that can alter it.
  useEffect(() => {
    if (!shell_present) return undefined;
    let live = true;
    (async () => {
      try {
        const list = await invoke_native('libraries');
        if (live) set_sets(sort_libraries(Array.isArray(list) ? list : []));
      } catch (error) {
        if (live) show_error(String(error), 'icons');
      }
    })();
    return () => {
      live = false;
    };
  }, [refresh_counter]);

  // The typed query is committed after a pause of typing.
  const first_commit = useRef(true);
  const { set_page } = browse;
  useEffect(() => {
    if (first_commit.current) {
      first_commit.current = false;
      return undefined;
    }
    const timer = setTimeout(() => {
      set_committed_query(typed_query);
      set_page(0);
    }, SEARCH_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [typed_query, set_page]);

  // The view loads from the render in which a new request becomes due, not
  // from its effect a commit later: what belongs to the previous answer alone
  // (the related-results note) is never rendered for the new query, and the
  // change costs one render and one layout.
  const request_key = [search_request, committed_query, recent_mode, refresh_counter];
  const [requested, set_requested] = useState(request_key);
  if (request_key.some((part, k) => part !== requested[k])) {
    set_requested(request_key);
    if (shell_present) set_loading(true);
  }

  // One request per change of what the grid shows; only the newest counts.
  // A layout effect: the request leaves before the frame that shows the
  // change is painted.
  useLayoutEffect(() => {
    if (!shell_present) return;
    if (answered_at_mount.current) {
      answered_at_mount.current = false;
      return;
    }
    const number = ++request_counter.current;
    const is_latest = () => number === request_counter.current;
    const started = performance.now();
    show_error('', 'icons');
    const accept = (answer) => {
      if (!is_latest()) return;
      set_result(answer);
      set_result_version((n) => n + 1);
      if (answer.total > 0 && committed_query.trim() !== '') {
        set_history((list) => {
          const next = push_history(list, committed_query);
          write_stored(storage_keys.search_history, next);
          return next;
        });
      }
    };
    const refuse = (error) => {
      if (is_latest()) show_error(String(error), 'icons');
    };
    const end = () => {
      if (!is_latest()) return;
      set_loading(false);
      set_first_settled(true);
    };
    let sent = null;
    let startup = null;
    if (!recent_mode) {
      startup = take_startup_search(search_request);
      // The start-up answer that is already here shows in this very commit.
      if (startup?.settled) {
        if (startup.settled.ok) accept(startup.settled.value);
        else refuse(startup.settled.error);
        end();
        return;
      }
      sent = startup?.answer ?? null;
      if (sent === null) {
        // Read by bench/page.py: from here to the grid's paint of the answer.
        performance.mark('kemrit-search-sent');
        sent = invoke_native('search', search_request);
      }
    }
    (async () => {
      try {
        let answer;
        if (recent_mode) {
          const recent = await invoke_native('recent_icons', { limit: RECENT_LIMIT });
          const items = filter_recent(Array.isArray(recent) ? recent : [], committed_query);
          answer = { items, total: items.length, elapsedMs: performance.now() - started };
        } else {
          answer = await sent;
          // The start-up search marks its own answer.
          if (!startup) performance.mark('kemrit-search-answered');
        }
        accept(answer);
      } catch (error) {
        refuse(error);
      } finally {
        end();
      }
    })();
  }, [search_request, committed_query, recent_mode, refresh_counter]);

  // Columns follow the grid's width; on a new page size the page moves so
  // that the selected icon, or the old page's first icon, stays in view.
  // A width that keeps the page size leaves every icon on the page: the grid
  // has settled (a new page size settles with its answer, in the view).
  const observe_width = useCallback((width) => {
    const now = latest.current;
    const columns_next = columns_for_width(width, now.columns);
    const size_next = icon_page_size(columns_next);
    if (size_next === now.page_size) end_focus_return();
    if (columns_next === now.columns) return;
    if (size_next !== now.page_size) {
      const at = now.selected ? now.items.findIndex((icon) => icon.id === now.selected.id) : -1;
      now.set_page(reanchor_page(now.page, now.page_size, size_next, Math.max(0, at)));
    }
    set_columns(columns_next);
  }, []);

  const toggle_batch = useCallback((icon) => {
    set_batch((map) => {
      const next = new Map(map);
      if (next.has(icon.id)) next.delete(icon.id);
      else next.set(icon.id, icon);
      return next;
    });
  }, []);
  const clear_batch = useCallback(() => set_batch(new Map()), []);
  const batch_list = useMemo(() => [...batch.values()].sort((a, b) => a.id - b.id), [batch]);

  const clear_history = useCallback(() => {
    set_history([]);
    remove_stored(storage_keys.search_history);
  }, []);

  const clear_result = useCallback(() => set_result(EMPTY_RESULT), []);

  return {
    sets,
    search: { committed_query, result, result_version, clear_result, loading, first_settled, columns, page_size, observe_width, history, clear_history },
    batch: { by_id: batch, list: batch_list, toggle: toggle_batch, clear: clear_batch, busy: batch_busy, set_busy: set_batch_busy },
    icon_menu: { menu: icon_menu, set_menu: set_icon_menu },
  };
}
