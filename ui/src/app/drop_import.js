import { pick } from '../shared/language.js';
import { invoke_native } from '../shared/invoke_native.js';
import { validate_import_svg } from '../lib/svg/import_check.js';
import { import_target, merge_imported_series } from '../lib/svg/series.js';
import { default_series_names, open_import_series } from '../shared/import_series.js';
import { read_stored, storage_keys } from '../shared/storage_keys.js';

// The page's check runs on at most this many dropped files.
const MAX_CHECKED_ILLUSTRATIONS = 100;

// The native import takes custom set names of 1–60 characters (code points).
const MAX_LIBRARY_NAME_CHARS = 60;

// A drop has no name field, so a longer folder name is cut rather than refused.
function fit_library_name(name) {
  const cut = Array.from(name).slice(0, MAX_LIBRARY_NAME_CHARS).join('');
  return cut === name ? name : cut.trimEnd();
}

// Imports what was dropped on the window: illustrations in the illustrations
// mode (checked by the page first), a custom icon set otherwise. Answers what
// the frame shows: { error } or { kind, count, name, ... }. Native failures
// reject with their text.
export async function import_dropped_paths(paths, mode, language) {
  const scan = await invoke_native('scan_svg_paths', { paths });
  const items = Array.isArray(scan?.items) ? scan.items : [];
  if (items.length === 0) {
    return { error: pick(language, '拖入的内容中未找到 SVG 文件', 'No valid SVG files found in dropped items') };
  }
  const name = scan.suggestedName || pick(language, '导入的素材', 'Imported');

  if (mode === 'illustrations') {
    const checked = [];
    for (const item of items.slice(0, MAX_CHECKED_ILLUSTRATIONS)) {
      try {
        const file = new File([item.svg], `${item.name}.svg`, { type: 'image/svg+xml' });
        checked.push(await validate_import_svg(file));
      } catch {
        // a file that fails the check is left out
      }
    }
    if (checked.length === 0) {
      return { error: pick(language, '未找到可导入的纯矢量 SVG', 'No valid vector SVGs to import') };
    }
    // The series a folder goes to, by the sidebar import's own rule.
    const stored = merge_imported_series(null, await invoke_native('imported_illustrations'));
    const series_ids = new Set(stored.libraries.map((series) => series.id));
    const target = import_target(name, series_ids, default_series_names(read_stored(storage_keys.illustration_library_names)));
    const opened = await open_import_series(target.id, language);
    if (opened.error) return { error: opened.error };
    const count = await invoke_native('import_illustrations', {
      items: checked.map((item) => ({ ...item, collection: target.collection })),
    });
    return { kind: 'illustrations', count, name, series_id: target.id };
  }

  const answer = await invoke_native('import_custom_icons', { libraryName: fit_library_name(name), items });
  return { kind: 'icons', count: answer.count, name: answer.name, prefix: answer.prefix };
}

export function drop_toast(outcome, language) {
  if (outcome.kind === 'illustrations') {
    return pick(
      language,
      `已导入 ${outcome.count} 幅插画到「${outcome.name}」`,
      `Imported ${outcome.count} illustrations into "${outcome.name}"`,
    );
  }
  return pick(language, `已导入 ${outcome.count} 个图标到「${outcome.name}」`, `Imported ${outcome.count} icons into "${outcome.name}"`);
}
