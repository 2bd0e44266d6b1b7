import { useEffect, useState } from 'react';

const INITIAL_PLACE = Object.freeze({ series: null, query: '', scene: null, favorites_only: false, page: 0, columns: 1 });

// Where the user is in the illustrations: the series (or the favourites),
// the query, the scene, the page and the grid's columns. Kept in `record` (a
// ref App holds while the page lives) on every change, and taken from it
// when the view is shown again.
export function use_illustration_place(record) {
  const initial = { ...INITIAL_PLACE, ...(record?.current ?? {}) };
  const [series, set_series] = useState(initial.series);
  const [query, set_query] = useState(initial.query);
  const [scene, set_scene] = useState(initial.scene);
  const [favorites_only, set_favorites_only] = useState(initial.favorites_only);
  const [page, set_page] = useState(initial.page);
  const [columns, set_columns] = useState(initial.columns);

  useEffect(() => {
    if (record) record.current = { series, query, scene, favorites_only, page, columns };
  }, [record, series, query, scene, favorites_only, page, columns]);

  return {
    series,
    set_series,
    query,
    set_query,
    scene,
    set_scene,
    favorites_only,
    set_favorites_only,
    page,
    set_page,
    columns,
    set_columns,
  };
}
