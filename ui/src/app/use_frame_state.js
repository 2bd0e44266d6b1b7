import { useCallback, useEffect, useLayoutEffect, useState } from 'react';
import { use_settings_actions } from '../features/settings/index.js';
import { invoke_native, shell_present } from '../shared/invoke_native.js';
import { show_error, show_toast } from '../shared/notices.js';
import { read_stored, storage_keys, write_stored } from '../shared/storage_keys.js';
import { apply_resolved_theme, next_theme, resolve_theme } from '../shared/theme.js';

const APP_UPDATE_CHECK_DELAY_MS = 2500;

// The chosen theme: stored, resolved onto <html data-theme> before the first
// paint (no light flash for a dark choice); "system" follows the system's
// preference while it is chosen. Answers [theme, cycle_theme].
export function use_theme_choice() {
  const [theme, set_theme] = useState(() => read_stored(storage_keys.theme));
  useLayoutEffect(() => {
    write_stored(storage_keys.theme, theme);
    const media = window.matchMedia?.('(prefers-color-scheme: dark)');
    const apply = () => apply_resolved_theme(resolve_theme(theme, Boolean(media?.matches)));
    apply();
    if (theme !== 'system' || !media) return undefined;
    media.addEventListener('change', apply);
    return () => media.removeEventListener('change', apply);
  }, [theme]);
  const cycle_theme = useCallback(() => set_theme(next_theme), []);
  return [theme, cycle_theme];
}

// The always-on-top pin; every start begins unpinned. Answers [pinned, toggle_pin].
export function use_pin() {
  const [pinned, set_pinned] = useState(false);
  const toggle_pin = async () => {
    if (!shell_present) {
      set_pinned((on) => !on);
      return;
    }
    try {
      const now = Boolean(await invoke_native('set_always_on_top', { pinned: !pinned }));
      set_pinned(now);
      show_toast(now ? '已开启窗口置顶（拖入 Figma 不遮挡）' : '已取消窗口置顶');
    } catch (error) {
      show_error(String(error));
    }
  };
  return [pinned, toggle_pin];
}

// The settings dialog and what it shows beside its own state: the global
// shortcut's preset and the last answer of the app's update check, both
// asked for at start.
export function use_settings() {
  const [open, set_open] = useState(false);
  const [shortcut_preset, set_shortcut_preset] = useState('alt+space');
  const [app_update, set_app_update] = useState(null);

  useEffect(() => {
    if (!shell_present) return undefined;
    (async () => {
      try {
        set_shortcut_preset(await invoke_native('get_global_shortcut'));
      } catch {
        // the default stays shown
      }
    })();
    const timer = setTimeout(async () => {
      try {
        set_app_update(await invoke_native('check_app_update'));
      } catch {
        // a background check fails silently
      }
    }, APP_UPDATE_CHECK_DELAY_MS);
    return () => clearTimeout(timer);
  }, []);

  const open_settings = useCallback(() => set_open(true), []);
  const close_settings = useCallback(() => set_open(false), []);
  const actions = use_settings_actions({ set_app_update, set_shortcut_preset, close_settings });
  return { open, open_settings, close_settings, shortcut_preset, app_update, actions };
}
