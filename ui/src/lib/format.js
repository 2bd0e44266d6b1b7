// Thousands separators as a fixed comma grouping, whatever the locale.
export function format_count(value) {
  const n = Math.trunc(Number(value) || 0);
  const digits = String(Math.abs(n)).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return n < 0 ? `-${digits}` : digits;
}

// A version as shown to the user: one "v" in front, also when the update
// server already published the version with its own leading "v".
export function version_text(version) {
  return `v${String(version).replace(/^[vV]+/, '')}`;
}
