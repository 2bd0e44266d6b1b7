import { normalize_hex } from '../lib/color.js';
import { read_stored, storage_keys, write_stored } from './storage_keys.js';
import { create_store } from './store.js';

// The user's brand colours, newest first, at most 10: shared by every colour
// control and recolour panel of the page.
const brand_colors = create_store(read_stored(storage_keys.brand_colors));

function replace(list) {
  write_stored(storage_keys.brand_colors, list);
  brand_colors.set(list);
}

export function add_brand_color(text) {
  const colour = normalize_hex(text);
  const list = brand_colors.get();
  if (!colour || list.includes(colour)) return false;
  replace([colour, ...list].slice(0, 10));
  return true;
}

export function remove_brand_color(text) {
  const colour = normalize_hex(text);
  if (!colour) return;
  replace(brand_colors.get().filter((c) => c !== colour));
}

// After a backup restore wrote the stored list.
export function reload_brand_colors() {
  brand_colors.set(read_stored(storage_keys.brand_colors));
}

export function use_brand_colors() {
  return { brandColors: brand_colors.use(), addBrandColor: add_brand_color, removeBrandColor: remove_brand_color };
}
