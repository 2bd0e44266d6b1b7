import { invoke_native } from './invoke_native.js';

// Usage counts per icon set; a failure is only noted on the console.
export async function note_library_use(prefix, action) {
  try {
    await invoke_native('record_library_use', { prefix, action });
  } catch (error) {
    console.warn('无法记录图标库使用量', error);
  }
}

// After every copy or export of an icon: its set's usage and the recent list
// (whose failure is ignored).
export async function note_icon_use(icon, action) {
  await note_library_use(icon.library, action);
  try {
    await invoke_native('record_recent_icon', { iconId: icon.id });
  } catch {
    // the recent list is a convenience
  }
}
