import { DEFAULT_IMPORTED_SERIES_NAME, import_series_state, series_hide_id } from '../lib/svg/series.js';
import { invoke_native } from './invoke_native.js';
import { pick, translate } from './language.js';
import { refresh_trash_count } from './trash_count.js';

// Makes the series that an import goes to visible before anything is stored
// in it, for the sidebar's import and a drop alike: a series the user moved
// to the trash comes back as the trash's own restore brings it back (an
// import into a removed custom icon set brings that set back too). A series
// deleted for good refuses the import: it would stay hidden, and lifting the
// purge would bring back what was deleted with it.
// Answers { restored } or { error }; native failures reject with their text.
export async function open_import_series(series_id, language) {
  const [hidden, trashed] = await Promise.all([invoke_native('hidden_illustrations'), invoke_native('trashed_illustrations')]);
  const state = import_series_state(series_id, hidden, trashed?.hiddenIds);
  if (state === 'purged') return { error: purged_message(language) };
  if (state === 'shown') return { restored: false };
  await invoke_native('restore_illustration', { id: series_hide_id(series_id) });
  refresh_trash_count();
  // A series can be in the trash and deleted for good at once (removed again
  // while its purge ran): the restore leaves it hidden then.
  const still_hidden = await invoke_native('hidden_illustrations');
  if (import_series_state(series_id, still_hidden, []) === 'purged') return { error: purged_message(language) };
  return { restored: true };
}

function purged_message(language) {
  return pick(language, '该插画系列已永久删除，请换一个系列名称', 'This series was permanently deleted; choose another name');
}

// The names the default imported series is shown under, in both languages:
// the user's name for it, else "我的导入" and its translation.
export function default_series_names(renames) {
  const shown = renames?.imported ?? DEFAULT_IMPORTED_SERIES_NAME;
  return [shown, translate('en', shown)];
}
