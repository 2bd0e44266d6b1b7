import { useLayoutEffect } from 'react';
import { create_store } from './store.js';

// The toast and the error banner. App shows them and runs the toast's timer.
// An error belongs to the place it was raised in (`error_place`: the open
// dialog, else the workspace) and shows there only, never over a later screen.
export const notices = create_store({ toast: '', toast_project: null, undo_set: null, error: '', error_place: null });

let workspace_place = 'icons';
const dialog_places = [];
const current_place = () => dialog_places.at(-1) ?? workspace_place;

export const ADDED_TO_PROJECT = '已加入项目素材夹';

// An empty message hides the toast.
export function show_toast(message) {
  notices.set((state) => ({ ...state, toast: String(message ?? '') }));
}

// An empty text clears the error of that place.
export function show_error(text, place = current_place()) {
  const message = String(text ?? '');
  if (message === '') {
    clear_error(place);
    return;
  }
  notices.set((state) => ({ ...state, error: message, error_place: place }));
}

// Without a place: whatever error is shown.
export function clear_error(place) {
  notices.set((state) =>
    state.error !== '' && (place === undefined || state.error_place === place) ? { ...state, error: '', error_place: null } : state,
  );
}

// App names the workspace shown; leaving it clears the error.
export function use_workspace_error_place(place) {
  useLayoutEffect(() => {
    workspace_place = place;
    return () => clear_error();
  }, [place]);
}

// A dialog with a banner of its own: errors raised while it is open are its
// own, and go when it closes.
export function use_dialog_error_place(place) {
  useLayoutEffect(() => {
    dialog_places.push(place);
    return () => {
      dialog_places.splice(dialog_places.lastIndexOf(place), 1);
      clear_error(place);
    };
  }, [place]);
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
