import { useRef, useState } from 'react';
import { validate_import_svg } from '../../lib/svg/import_check.js';
import { imported_series_id, is_imported_series, merge_imported_series, series_hide_id } from '../../lib/svg/series.js';
import { open_import_series } from '../../shared/import_series.js';
import { invoke_native } from '../../shared/invoke_native.js';
import { use_mounted } from '../../shared/use_mounted.js';
import {
  BATCH_LIMIT_MESSAGE,
  DEFAULT_SERIES_NAME,
  import_failures_banner,
  import_notice,
  import_target_chips,
  within_batch_limits,
} from './illustrations_logic.js';

// The sidebar's import: SVG files picked, a series chosen for them, each
// file checked by the page, the passed ones stored and their series shown.
export function use_illustration_import({ language, state, notify }) {
  const { browse, data, order, series_by_id, choose, set_error } = state;
  const [files, set_files] = useState(null);
  const [importing, set_importing] = useState(false);
  const file_input = useRef(null);
  const mounted = use_mounted();

  const pick_files = (input) => {
    const picked = [...(input.files ?? [])];
    input.value = '';
    if (picked.length === 0 || importing || !data.catalog) return;
    set_files(picked);
  };

  const run_import = async (name) => {
    const chosen = files;
    set_files(null);
    set_error('');
    set_importing(true);
    try {
      if (!within_batch_limits(chosen)) throw new Error(BATCH_LIMIT_MESSAGE);
      // All files at once: reading one and hashing another overlap with the
      // checks in between; the answers keep the files' order.
      const checked = await Promise.all(
        chosen.map(async (file) => {
          try {
            return { item: { ...(await validate_import_svg(file)), collection: name } };
          } catch (failure) {
            return { failure: `${file.name}：${failure?.message ?? String(failure)}` };
          }
        }),
      );
      const passed = checked.filter((c) => c.item).map((c) => c.item);
      const failures = checked.filter((c) => c.failure).map((c) => c.failure);
      let added = 0;
      if (passed.length > 0) {
        const target = imported_series_id(name);
        const opened = await open_import_series(target, language);
        if (!mounted.current) return;
        if (opened.error) {
          set_error(opened.error);
          return;
        }
        if (opened.restored) {
          data.set_hidden((set) => {
            const next = new Set(set);
            next.delete(series_hide_id(target));
            return next;
          });
        }
        added = Number(await invoke_native('import_illustrations', { items: passed }));
        const imported = await invoke_native('imported_illustrations');
        if (!mounted.current) return;
        data.set_catalog((current) => merge_imported_series(current, imported));
        browse.set_query('');
        choose({ series: target });
      }
      if (!mounted.current) return;
      notify(import_notice({ added, passed: passed.length, failed: failures.length, name }));
      if (failures.length > 0) set_error(import_failures_banner(failures));
    } catch (failure) {
      if (mounted.current) set_error(`导入失败：${String(failure)}`);
    } finally {
      if (mounted.current) set_importing(false);
      if (file_input.current) file_input.current.value = '';
    }
  };

  // The dialog starts at the current series when it is an imported one.
  const { series } = browse;
  const preset = series && is_imported_series(series) ? (series_by_id.get(series)?.shown_name ?? DEFAULT_SERIES_NAME) : DEFAULT_SERIES_NAME;

  return {
    files,
    importing,
    file_input,
    pick_files,
    run_import,
    close: () => set_files(null),
    preset,
    chips: files ? import_target_chips(order.orderedItems) : [],
  };
}
