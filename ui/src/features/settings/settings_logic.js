// The settings dialog's pure rules: backup file names, links, the MCP
// snippet and the preference entries a backup carries.

// Where the dialog's errors show: its own banner.
export const SETTINGS_ERROR_PLACE = 'settings';

export const SHORTCUT_PRESETS = Object.freeze([
  { preset: 'alt+space', zh: '⌥ Space（默认）', en: '⌥ Space (Default)' },
  { preset: 'alt+i', zh: '⌥ I', en: '⌥ I' },
  { preset: 'cmd+shift+i', zh: '⌘ ⇧ I', en: '⌘ ⇧ I' },
  { preset: 'off', label: '关闭' },
]);

// The proposed name of a backup: today's date in UTC.
export function backup_file_name(now) {
  return `kemrit-backup-${now.toISOString().slice(0, 10)}.sqlite`;
}

// The product page: the last update answer's, else the site the native link
// allow-list opens.
export function home_address(update, site_root) {
  const page = typeof update?.homepageUrl === 'string' ? update.homepageUrl : '';
  return page || site_root;
}

// The home address with exactly one "/" at its end, then the version asking
// for feedback.
export function feedback_link(home, version) {
  return `${String(home).replace(/\/+$/, '')}/?feedback=1&v=${encodeURIComponent(version)}`;
}

// The MCP client configuration that starts this executable as a server. Built
// as JSON, so that any path is escaped.
export function mcp_snippet(command) {
  return JSON.stringify({ mcpServers: { kemrit: { command, args: ['--mcp'] } } }, null, 2);
}

// The backed-up keys that exist in storage, with their stored texts.
export function gather_backup_prefs(storage, keys) {
  const prefs = {};
  for (const key of keys) {
    const value = storage.getItem(key);
    if (value !== null) prefs[key] = value;
  }
  return prefs;
}

// What a restore may write back: only the backed-up keys, only text values.
// A crafted backup cannot plant any other key.
export function restorable_prefs(prefs, keys) {
  if (!prefs || typeof prefs !== 'object' || Array.isArray(prefs)) return [];
  return keys.filter((key) => Object.hasOwn(prefs, key) && typeof prefs[key] === 'string').map((key) => [key, prefs[key]]);
}
