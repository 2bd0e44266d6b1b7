import { useEffect, useEffectEvent } from 'react';
import { create_store } from './store.js';

// Told once a backup restore has replaced the database and written the
// backed-up storage keys: every screen that shows stored data reads it again
// in place (App: set list, results, projects, trash count, brand colours; the
// set sidebar: its order; the illustrations screen: series order and names,
// imports, hidden ids and favourites).
const restores = create_store(0);

export function announce_data_restored() {
  restores.set((n) => n + 1);
}

export const on_data_restored = restores.subscribe;

// Runs the latest `reload` after every restore while the component is mounted.
export function use_on_data_restored(reload) {
  const reload_now = useEffectEvent(() => reload());
  useEffect(() => on_data_restored(() => reload_now()), []);
}
