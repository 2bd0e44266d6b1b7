// The settings dialog: language, global shortcut, version and updates,
// backups, and the MCP configuration; its actions are held by App.
export { default as SettingsDialog } from './SettingsDialog.jsx';
export { use_settings_actions } from './use_settings_actions.js';
