// The settings dialog. App disables the rail's settings button while this is
// null; the dialogs issue fills it.
export const SettingsDialog = null;
