import { icon_asset_key } from '../lib/project_exports.js';
import { build_icon_svg, icon_has_strokes, svg_to_jsx, svg_to_vue } from '../lib/svg/icon_svg.js';
import { invoke_native } from './invoke_native.js';
import { note_icon_use } from './library_use.js';
import { effective_stroke, get_icon_prefs } from './icon_prefs.js';
import { show_error, show_toast } from './notices.js';
import { copy_png_to_clipboard } from './png_clipboard.js';
import { create_store } from './store.js';

// Whether an icon draws strokes, remembered for the last few icons asked
// about (each answer costs one sanitiser run).
const strokes_cache = new Map();

export function has_strokes(icon) {
  if (!icon) return false;
  const known = strokes_cache.get(icon.id);
  if (known && known.body === icon.body) return known.value;
  const value = icon_has_strokes(icon);
  strokes_cache.set(icon.id, { body: icon.body, value });
  if (strokes_cache.size > 64) strokes_cache.delete(strokes_cache.keys().next().value);
  return value;
}

const same_icon = (a, b) => Boolean(a && b && a.id === b.id);

// The stroke width an icon leaves the page with: the chosen one only for the
// selected icon.
export function stroke_for(icon, selected) {
  if (!same_icon(icon, selected)) return null;
  return effective_stroke(get_icon_prefs(), selected, has_strokes(selected));
}

// The icon whose quick-copy button shows its check mark for 1400 ms.
const copied = create_store(null);
let copied_timer = null;
export const use_copied_icon = copied.use;

function mark_copied(id) {
  clearTimeout(copied_timer);
  copied.set(id);
  copied_timer = setTimeout(() => copied.set(null), 1400);
}

async function write_clipboard_text(text) {
  const { writeText } = await import('../shell/clipboard.js');
  await writeText(text);
}

// Copies an icon's SVG: the given icon, else the selected one. `selected` is
// the selection as it is when the copy runs.
export async function copy_icon_svg(icon, selected) {
  const target = icon ?? selected;
  if (!target) return;
  const prefs = get_icon_prefs();
  const colour = prefs.use_current_color || !same_icon(target, selected) ? 'currentColor' : prefs.color;
  try {
    await write_clipboard_text(build_icon_svg(target, colour, prefs.size, stroke_for(target, selected)));
  } catch (error) {
    show_error(String(error));
    return;
  }
  note_icon_use(target, 'copy');
  show_toast(`已复制 ${target.name} SVG`);
  mark_copied(target.id);
}

// Copies an icon as a PNG image, JSX or a Vue template.
export async function copy_icon_variant(format, icon, selected) {
  const target = icon ?? selected;
  if (!target) return;
  const prefs = get_icon_prefs();
  const stroke = stroke_for(target, selected);
  try {
    if (format === 'png') {
      await copy_png_to_clipboard(build_icon_svg(target, prefs.color, prefs.size, stroke), prefs.size);
      show_toast(`已复制 ${prefs.size}px PNG 图片`);
    } else {
      const svg = build_icon_svg(target, prefs.use_current_color ? 'currentColor' : prefs.color, prefs.size, stroke);
      await write_clipboard_text(format === 'jsx' ? svg_to_jsx(svg) : svg_to_vue(svg));
      show_toast(`已复制 ${format.toUpperCase()} 代码`);
    }
  } catch (error) {
    show_error(String(error));
    return;
  }
  note_icon_use(target, 'copy');
}

// An asset of the add-to-project dialog for one icon.
export function icon_asset(icon, svg) {
  return {
    key: icon_asset_key(icon.library, icon.name),
    title: icon.name,
    kind: 'icon',
    svg,
    license: icon.license ?? '',
    source: icon.libraryName ?? '',
  };
}

// Stars or unstars an icon; on success the selected icon shows the new state
// (when it is still that icon, through `set_selected_icon`) and the lists
// load again (`bump_refresh`).
export async function toggle_icon_favorite(icon, set_selected_icon, bump_refresh) {
  const value = !icon.favorite;
  try {
    await invoke_native('favorite', { id: icon.id, value });
  } catch (error) {
    show_error(String(error));
    return;
  }
  set_selected_icon((selected) => (selected && selected.id === icon.id ? { ...selected, favorite: value } : selected));
  bump_refresh();
}
