import { useEffect, useEffectEvent, useState } from 'react';
import { merge_imported_series } from '../../lib/svg/series.js';
import { load_catalog_file } from '../../shared/illustration_catalog.js';
import { invoke_native, shell_present } from '../../shared/invoke_native.js';

// Without the desktop shell (the browser preview) there are no imports, no
// removals and no favourites.
function native_list(command) {
  return shell_present ? invoke_native(command) : Promise.resolve([]);
}

// The SVG text of a catalog illustration, from its file of the page.
export async function fetch_illustration_svg(item, message) {
  const response = await fetch(`/${item.file}`);
  if (!response.ok) throw new Error(message);
  return response.text();
}

// The merged catalog with the hidden ids, read at creation and whenever
// `reload` changes; the favourites, read at creation and whenever
// `favorites_reload` changes. `started()` runs as a load of the catalog
// begins, `loaded(catalog, hidden)` after a catalog
// arrives; `failed(text)` after a load failed. Answers for a closed view or
// an older load are dropped.
export function use_illustrations_data({ reload, favorites_reload, started, loaded, failed }) {
  const [catalog, set_catalog] = useState(null);
  const [hidden, set_hidden] = useState(() => new Set());
  const [favorites, set_favorites] = useState(() => new Set());
  const [favorites_loaded, set_favorites_loaded] = useState(false);
  // The callbacks as they are when an answer comes, not when it was asked for.
  const report_started = useEffectEvent(() => started());
  const report_loaded = useEffectEvent((catalog, hidden) => loaded(catalog, hidden));
  const report_failed = useEffectEvent((text) => failed(text));

  useEffect(() => {
    let live = true;
    report_started();
    (async () => {
      try {
        const [file, imported, hidden_ids] = await Promise.all([
          load_catalog_file(),
          native_list('imported_illustrations'),
          native_list('hidden_illustrations'),
        ]);
        if (!live) return;
        const merged = merge_imported_series(file, imported);
        const hidden_set = new Set(hidden_ids);
        set_catalog(merged);
        set_hidden(hidden_set);
        report_loaded(merged, hidden_set);
      } catch (error) {
        if (!live) return;
        set_catalog(null);
        report_failed(String(error));
      }
    })();
    return () => {
      live = false;
    };
  }, [reload]);

  useEffect(() => {
    let live = true;
    (async () => {
      try {
        const ids = await native_list('illustration_favorites');
        if (!live) return;
        // Favourites of a pack the page no longer ships.
        set_favorites(new Set(ids.filter((id) => !String(id).startsWith('open-peeps/'))));
        set_favorites_loaded(true);
      } catch (error) {
        if (live) report_failed(`收藏读取失败：${String(error)}`);
      }
    })();
    return () => {
      live = false;
    };
  }, [favorites_reload]);

  return { catalog, set_catalog, hidden, set_hidden, favorites, set_favorites, favorites_loaded };
}
