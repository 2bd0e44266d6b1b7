// Thousands separators as a fixed comma grouping, whatever the locale.
export function format_count(value) {
  const n = Math.trunc(Number(value) || 0);
  const digits = String(Math.abs(n)).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
  return n < 0 ? `-${digits}` : digits;
}
