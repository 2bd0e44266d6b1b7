import { read_stored, storage_keys, write_stored } from './storage_keys.js';
import { create_store } from './store.js';

// How icons leave the page: the chosen colour, export size, preview
// background and currentColor option (page-wide, kept in local storage), the
// stroke width chosen for one icon, and the download format. The icons view,
// its detail panel and the project pages read the same values.
export const EXPORT_SIZES = Object.freeze([16, 24, 32, 48, 64, 96, 128, 256]);
export const STRIP_SIZES = Object.freeze([16, 20, 24, 32]);

const prefs = create_store({
  color: read_stored(storage_keys.color),
  size: read_stored(storage_keys.size),
  preview_bg: read_stored(storage_keys.preview_bg),
  use_current_color: read_stored(storage_keys.use_current_color),
  // { icon_id, width } or null; applies only while that icon is selected.
  stroke_choice: null,
  export_format: 'svg',
  // The set of the icon the format was chosen for.
  format_library: null,
  exporting: false,
});

export const use_icon_prefs = prefs.use;
export const get_icon_prefs = prefs.get;

const patch = (values) => prefs.set((state) => ({ ...state, ...values }));

export function set_icon_color(hex) {
  const color = String(hex).toLowerCase();
  write_stored(storage_keys.color, color);
  patch({ color });
}

export function set_icon_size(size) {
  write_stored(storage_keys.size, size);
  patch({ size });
}

export function set_preview_bg(preview_bg) {
  write_stored(storage_keys.preview_bg, preview_bg);
  patch({ preview_bg });
}

export function set_use_current_color(on) {
  write_stored(storage_keys.use_current_color, Boolean(on));
  patch({ use_current_color: Boolean(on) });
}

export function set_stroke_choice(icon_id, width) {
  patch({ stroke_choice: { icon_id, width } });
}

export function set_export_format(export_format) {
  patch({ export_format });
}

export function set_exporting(exporting) {
  patch({ exporting });
}

// The format goes back to "svg" whenever the selected icon is of another set.
export function follow_selected_library(library) {
  const state = prefs.get();
  if (library === undefined || library === null || state.format_library === library) return;
  patch({ format_library: library, export_format: 'svg' });
}

// The stroke width in effect for an icon: the choice made for that very icon,
// when the icon has strokes at all.
export function effective_stroke(state, icon, has_strokes) {
  const choice = state.stroke_choice;
  if (!icon || !has_strokes || !choice || choice.icon_id !== icon.id) return null;
  return choice.width;
}
