import { useCallback, useMemo, useRef, useState } from 'react';
import { version_text } from '../../lib/format.js';
import { announce_data_restored } from '../../shared/data_restore.js';
import { invoke_native, shell_present } from '../../shared/invoke_native.js';
import { pick, set_language } from '../../shared/language.js';
import { clear_error, show_error, show_toast } from '../../shared/notices.js';
import { backed_up_keys } from '../../shared/storage_keys.js';
import { writeText } from '../../shell/clipboard.js';
import { shell_facts } from '../../shell/core.js';
import { open, save } from '../../shell/dialog.js';
import { backup_file_name, gather_backup_prefs, mcp_snippet, restorable_prefs, SETTINGS_ERROR_PLACE } from './settings_logic.js';

const BACKUP_FILTERS = [{ name: 'SQLite 备份', extensions: ['sqlite'] }];

// Without the shell the executable is unknown; the snippet then names the
// program as a shell would find it.
const FALLBACK_COMMAND = 'vellox';

// An action of the dialog that succeeded takes away an error an earlier one
// left in its banner; one that ends after the dialog closed finds none there.
const succeeded = () => clear_error(SETTINGS_ERROR_PLACE);

// The settings dialog's actions, held by App so that a running check or
// backup outlives the dialog. now() is the clock of the backup's file name.
export function use_settings_actions({ set_app_update, set_shortcut_preset, close_settings, now = () => new Date() }) {
  const [update_check_running, set_update_check_running] = useState(false);
  const [backup_busy, set_backup_busy] = useState(false);
  const checking = useRef(false);
  const busy = useRef(false);
  const latest = useRef(null);
  latest.current = { set_app_update, set_shortcut_preset, close_settings, now };

  const check_app_update_now = useCallback(async (with_message) => {
    if (!shell_present || checking.current) return;
    checking.current = true;
    set_update_check_running(true);
    try {
      const info = await invoke_native('check_app_update');
      latest.current.set_app_update(info);
      if (with_message) {
        succeeded();
        show_toast(info?.hasUpdate ? `发现新版本 ${version_text(info.latestVersion)}` : `当前已是最新版本 ${version_text(info?.currentVersion)}`);
      }
    } catch (error) {
      if (with_message) show_error(`检查更新失败：${String(error)}`);
    } finally {
      checking.current = false;
      set_update_check_running(false);
    }
  }, []);

  // Every link leaves through the native allow-list; a refusal is shown.
  const open_link = useCallback(async (url) => {
    try {
      await invoke_native('open_external_url', { url });
      succeeded();
    } catch (error) {
      show_error(String(error));
    }
  }, []);

  // Answers whether the shortcut was registered: a refused one leaves the old.
  const change_shortcut = useCallback(async (preset, language) => {
    try {
      await invoke_native('set_global_shortcut', { preset });
    } catch (error) {
      show_error(String(error));
      return false;
    }
    latest.current.set_shortcut_preset(preset);
    succeeded();
    show_toast(
      preset === 'off'
        ? pick(language, '已关闭全局快捷键', 'Global shortcut disabled')
        : pick(language, '全局快捷键已更新', 'Global shortcut updated'),
    );
    return true;
  }, []);

  // Runs `work` as the one backup action of the moment.
  const as_backup = async (work) => {
    if (busy.current || !shell_present) return;
    busy.current = true;
    set_backup_busy(true);
    show_error('');
    try {
      await work();
    } finally {
      busy.current = false;
      set_backup_busy(false);
    }
  };

  const export_backup = useCallback(
    () =>
      as_backup(async () => {
        try {
          const path = await save({ defaultPath: backup_file_name(latest.current.now()), filters: BACKUP_FILTERS });
          if (typeof path !== 'string' || !path) return;
          try {
            await invoke_native('save_app_prefs', { prefs: gather_backup_prefs(window.localStorage, backed_up_keys) });
          } catch {
            // the backup still carries the database
          }
          await invoke_native('export_backup', { destPath: path });
          succeeded();
          show_toast('数据备份已导出（含排序与重命名）');
        } catch (error) {
          show_error(`导出备份失败：${String(error)}`);
        }
      }),
    [],
  );

  const restore_backup = useCallback(
    () =>
      as_backup(async () => {
        try {
          const path = await open({ title: '选择Kemrit备份文件（.sqlite）', multiple: false, directory: false, filters: BACKUP_FILTERS });
          if (typeof path !== 'string' || !path) return;
          await invoke_native('restore_backup', { srcPath: path });
          let prefs = {};
          try {
            prefs = await invoke_native('load_app_prefs');
          } catch {
            // the database is back; the stored order and colours stay as they are
          }
          for (const [key, value] of restorable_prefs(prefs, backed_up_keys)) {
            try {
              window.localStorage.setItem(key, value);
            } catch {
              // a refused entry keeps its old value
            }
          }
        } catch (error) {
          show_error(`恢复备份失败：${String(error)}`);
          return;
        }
        announce_data_restored();
        latest.current.close_settings();
        show_toast('数据备份已恢复');
      }),
    [],
  );

  const copy_mcp_snippet = useCallback(async (language) => {
    const text = mcp_snippet(shell_facts.executable || FALLBACK_COMMAND);
    try {
      if (shell_present) {
        await writeText(text);
      } else {
        await navigator.clipboard.writeText(text);
      }
      succeeded();
      show_toast(pick(language, 'MCP 配置 JSON 已复制，可直接贴进 Antigravity / Cursor / Claude Code', 'MCP config JSON copied'));
    } catch (error) {
      show_error(String(error));
    }
  }, []);

  const change_language = useCallback((language) => {
    set_language(language);
    succeeded();
  }, []);

  return useMemo(
    () => ({
      update_check_running,
      backup_busy,
      check_app_update_now,
      open_link,
      change_shortcut,
      export_backup,
      restore_backup,
      copy_mcp_snippet,
      change_language,
    }),
    [update_check_running, backup_busy, check_app_update_now, open_link, change_shortcut, export_backup, restore_backup, copy_mcp_snippet, change_language],
  );
}
