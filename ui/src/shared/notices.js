import { create_store } from './store.js';

// The toast and the error banner. App shows them and runs the toast's timer.
export const notices = create_store({ toast: '', toast_project: null, undo_set: null, error: '' });

export const ADDED_TO_PROJECT = '已加入项目素材夹';

// An empty message hides the toast.
export function show_toast(message) {
  notices.set((state) => ({ ...state, toast: String(message ?? '') }));
}

export function show_error(text) {
  notices.set((state) => ({ ...state, error: String(text ?? '') }));
}

export function set_toast_project(project_id) {
  notices.set((state) => ({ ...state, toast_project: project_id ?? null }));
}

// The LibraryInfo of a set just moved to the trash, offered for undo.
export function offer_undo(library) {
  notices.set((state) => ({ ...state, undo_set: library ?? null }));
}

// A set purged for good can no longer be taken back: its undo goes.
export function withdraw_undo(prefix) {
  notices.set((state) => (state.undo_set?.prefix === prefix ? { ...state, undo_set: null } : state));
}

export function clear_toast() {
  notices.set((state) => ({ ...state, toast: '', toast_project: null, undo_set: null }));
}

export function toast_duration(state) {
  return state.undo_set || state.toast === ADDED_TO_PROJECT ? 8000 : 3000;
}

export const use_notices = notices.use;
