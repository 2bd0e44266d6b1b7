import { useEffect, useRef, useState } from 'react';
import { validate_import_svg } from '../../lib/svg/import_check.js';
import { import_target, is_imported_series, merge_imported_series, series_hide_id } from '../../lib/svg/series.js';
import { default_series_names, open_import_series } from '../../shared/import_series.js';
import { invoke_native } from '../../shared/invoke_native.js';
import { translate } from '../../shared/language.js';
import { use_mounted } from '../../shared/use_mounted.js';
import {
  BATCH_LIMIT_MESSAGE,
  import_failures_banner,
  import_notice,
  import_target_chips,
  within_batch_limits,
} from './illustrations_logic.js';

// The sidebar's import: SVG files picked, a series chosen for them, each
// file checked by the page, the passed ones stored and their series shown.
export function use_illustration_import({ language, place, data, order, renames, choose, set_error, notify }) {
  const [files, set_files] = useState(null);
  const [importing, set_importing] = useState(false);
  const file_input = useRef(null);
  const import_button = useRef(null);
  const mounted = use_mounted();

  // The dialog hands the focus back to the import button, which is disabled
  // while the import runs: the button takes it once the import has ended,
  // unless the user has put it somewhere meanwhile.
  const ran = useRef(false);
  useEffect(() => {
    if (importing) ran.current = true;
    else if (ran.current) {
      ran.current = false;
      if (!document.activeElement || document.activeElement === document.body) import_button.current?.focus();
    }
  }, [importing]);

  const pick_files = (input) => {
    const picked = [...(input.files ?? [])];
    input.value = '';
    if (picked.length === 0 || importing || !data.catalog) return;
    set_files(picked);
  };

  // target: { id, collection } of the series the files go to.
  const run_import = async ({ id: target, collection }) => {
    const chosen = files;
    set_files(null);
    set_error('');
    set_importing(true);
    // The notice names the series as the sidebar shows it.
    const name = translate(language, renames[target] ?? collection);
    try {
      if (!within_batch_limits(chosen)) throw new Error(BATCH_LIMIT_MESSAGE);
      // All files at once: reading one and hashing another overlap with the
      // checks in between; the answers keep the files' order.
      const checked = await Promise.all(
        chosen.map(async (file) => {
          try {
            return { item: { ...(await validate_import_svg(file)), collection } };
          } catch (failure) {
            return { failure: `${file.name}：${failure?.message ?? String(failure)}` };
          }
        }),
      );
      const passed = checked.filter((c) => c.item).map((c) => c.item);
      const failures = checked.filter((c) => c.failure).map((c) => c.failure);
      let added = 0;
      if (passed.length > 0) {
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
        place.set_query('');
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

  // The dialog starts at the current series when it is an imported one, else
  // at the default series; a typed name goes where import_target says.
  const chips = files ? import_target_chips(order.orderedItems) : [];
  const preset = chips.find((chip) => chip.id === place.series) ?? chips[0];
  const series_ids = new Set((data.catalog?.libraries ?? []).filter((series) => is_imported_series(series.id)).map((series) => series.id));
  const resolve = (name) => import_target(name, series_ids, default_series_names(renames));

  return {
    files,
    importing,
    file_input,
    import_button,
    pick_files,
    run_import,
    close: () => set_files(null),
    preset,
    chips,
    resolve,
  };
}
