import { useCallback, useEffect, useRef, useState } from 'react';
import { format_count } from '../../lib/format.js';
import { is_custom_set } from '../../shared/custom_sets.js';
import { invoke_native, shell_present } from '../../shared/invoke_native.js';
import { show_error, show_toast } from '../../shared/notices.js';
import { refresh_trash_count } from '../../shared/trash_count.js';
import {
  check_due,
  DEFAULT_CUSTOM_SET_NAME,
  next_check_due,
  SCHEDULE_EVERY_MS,
  SCHEDULE_FIRST_PASS_MS,
  svg_files,
} from './catalog_logic.js';

function usable_entries(list) {
  return Array.isArray(list) ? list.filter((entry) => entry && typeof entry === 'object' && typeof entry.prefix === 'string') : [];
}

// The icon-set actions that the catalog shares with the icons view: the
// catalog itself, installs and updates, update checks with their background
// schedule, and the custom set made of local SVG files. Held by App, and
// answered in two parts: `catalog`, the dialog's list and its custom-set
// import; `updates`, each set's update status with the install and check
// actions.
//   sets: the installed LibraryInfo list in list order; browse: what the
//   icons grid shows (use_icon_browse); leave_projects: closes the projects
//   workspace.
export function use_icon_set_actions({ sets, browse, leave_projects }) {
  const [catalog, set_catalog] = useState(null);
  const [catalog_loading, set_catalog_loading] = useState(false);
  const [installing, set_installing] = useState(null);
  const [set_status, set_set_status] = useState({});
  const [checks_running, set_checks_running] = useState(() => new Set());
  const [custom_set_name, set_custom_set_name] = useState('');
  const [importing, set_importing] = useState(false);

  // Read by the actions when they run: a check or an install started from an
  // old render sees the state of now.
  const latest = useRef(null);
  latest.current = { sets, browse, leave_projects, custom_set_name };
  const installing_now = useRef(null);
  const running = useRef(new Set());
  const next_due = useRef(new Map());
  const importing_now = useRef(false);
  const catalog_generation = useRef(0);
  const pass_running = useRef(false);

  const mark_status = (prefix, status) => set_set_status((map) => (map[prefix] === status ? map : { ...map, [prefix]: status }));
  const mark_running = (prefix, on) => {
    if (on) running.current.add(prefix);
    else running.current.delete(prefix);
    set_checks_running(new Set(running.current));
  };

  const open_catalog = useCallback(async () => {
    const mine = ++catalog_generation.current;
    set_catalog([]);
    set_catalog_loading(true);
    show_error('');
    try {
      const list = await invoke_native('catalog');
      if (catalog_generation.current !== mine) return;
      // The catalog benchmark measures from here to the painted rows.
      performance.mark('kemrit-catalog-answer');
      set_catalog(usable_entries(list));
    } catch (error) {
      if (catalog_generation.current === mine) show_error(`图标目录加载失败：${String(error)}`);
    } finally {
      if (catalog_generation.current === mine) set_catalog_loading(false);
    }
  }, []);

  // The catalog is dropped when the dialog closes; an answer still on its way
  // is then ignored.
  const close_catalog = useCallback(() => {
    catalog_generation.current += 1;
    set_catalog(null);
    set_catalog_loading(false);
  }, []);

  const check_icon_set_update = useCallback(async (prefix, background = false) => {
    if (running.current.has(prefix)) return;
    mark_running(prefix, true);
    if (!background) {
      mark_status(prefix, 'checking');
      show_error('');
    }
    try {
      const differs = await invoke_native('check_library_update', { prefix, background });
      mark_status(prefix, differs === true ? 'available' : 'current');
      next_due.current.set(prefix, next_check_due(Date.now(), true));
    } catch (error) {
      next_due.current.set(prefix, next_check_due(Date.now(), false));
      if (!background) {
        mark_status(prefix, 'failed');
        show_error(`检查更新失败，可重试：${String(error)}`);
      }
    } finally {
      mark_running(prefix, false);
    }
  }, []);

  const install_icon_set = useCallback(async (prefix) => {
    // One installation at a time (its buttons are disabled meanwhile), and
    // none while this set is being checked.
    if (running.current.has(prefix) || installing_now.current) return;
    const update = latest.current.sets.some((set) => set.prefix === prefix);
    installing_now.current = prefix;
    set_installing(prefix);
    show_error('');
    try {
      const answer = await invoke_native('install', { prefix });
      const { browse: b, leave_projects: leave } = latest.current;
      b.bump_refresh();
      mark_status(prefix, 'current');
      next_due.current.set(prefix, next_check_due(Date.now(), true));
      leave();
      b.set_current_set(prefix);
      b.set_favorites_only(false);
      b.set_recent_mode(false);
      b.set_page(0);
      show_toast(`${update ? '已更新' : '已安装'} ${format_count(answer?.count)} 个图标`);
      // A set installed again after its removal leaves the trash.
      refresh_trash_count();
    } catch (error) {
      show_error(`${update ? '更新' : '安装'}失败，可重试：${String(error)}`);
    } finally {
      installing_now.current = null;
      set_installing(null);
    }
  }, []);

  // files: the chooser's FileList. The chooser is reset in every case, so
  // that the same files can be chosen again.
  const import_custom_files = useCallback(async (files, reset_chooser = () => {}) => {
    try {
      if (!files || files.length === 0 || importing_now.current) return;
      const chosen = svg_files(files);
      if (chosen.length === 0) {
        show_error('请选择 .svg 格式的图标文件');
        return;
      }
      importing_now.current = true;
      set_importing(true);
      show_error('');
      try {
        const library_name = latest.current.custom_set_name.trim() || DEFAULT_CUSTOM_SET_NAME;
        const items = await Promise.all(chosen.map(async (file) => ({ name: file.name, svg: await file.text() })));
        const answer = await invoke_native('import_custom_icons', { libraryName: library_name, items });
        const { browse: b, leave_projects: leave } = latest.current;
        b.bump_refresh();
        close_catalog();
        leave();
        b.show_mode({ set: answer.prefix });
        set_custom_set_name('');
        show_toast(`已导入 ${answer.count} 个自定义图标到「${answer.name}」`);
        // An import into a removed custom set brings it back from the trash.
        refresh_trash_count();
      } catch (error) {
        show_error(`导入自定义图标失败：${String(error)}`);
      } finally {
        importing_now.current = false;
        set_importing(false);
      }
    } finally {
      reset_chooser();
    }
  }, [close_catalog]);

  // The background checks: with the shell, while a set is installed and no
  // installation runs; started again whenever either changes. The due times
  // keep a restarted schedule from checking the same sets again.
  useEffect(() => {
    if (!shell_present || sets.length === 0 || installing) return undefined;
    let live = true;
    const may_go_on = () => live && navigator.onLine !== false && !document.hidden;
    const pass = async () => {
      if (pass_running.current || !may_go_on()) return;
      pass_running.current = true;
      try {
        for (const set of sets) {
          if (!may_go_on()) break;
          if (is_custom_set(set.prefix)) continue;
          if (check_due(next_due.current, set.prefix, Date.now())) await check_icon_set_update(set.prefix, true);
        }
      } finally {
        pass_running.current = false;
      }
    };
    const first = setTimeout(pass, SCHEDULE_FIRST_PASS_MS);
    const every = setInterval(pass, SCHEDULE_EVERY_MS);
    window.addEventListener('online', pass);
    document.addEventListener('visibilitychange', pass);
    return () => {
      live = false;
      clearTimeout(first);
      clearInterval(every);
      window.removeEventListener('online', pass);
      document.removeEventListener('visibilitychange', pass);
    };
  }, [sets, installing, check_icon_set_update]);

  return {
    catalog: { entries: catalog, loading: catalog_loading, open_catalog, close_catalog, custom_set_name, set_custom_set_name, importing, import_custom_files },
    updates: { set_status, installing, checks_running, install_icon_set, check_icon_set_update },
  };
}
