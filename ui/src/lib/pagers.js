export const GAP = 'gap';

// Page buttons of the illustrations grid: c counted from 1, n pages.
export function illustration_pager_pages(c, n) {
  if (n <= 7) return Array.from({ length: Math.max(0, n) }, (_, i) => i + 1);
  const pages = new Set([1, n, c - 1, c, c + 1]);
  if (c <= 3) [2, 3, 4, 5].forEach((p) => pages.add(p));
  if (c >= n - 2) [n - 4, n - 3, n - 2, n - 1].forEach((p) => pages.add(p));
  const sorted = [...pages].filter((p) => p >= 1 && p <= n).sort((a, b) => a - b);
  const out = [];
  sorted.forEach((p, i) => {
    if (i > 0 && p - sorted[i - 1] > 1) out.push(GAP);
    out.push(p);
  });
  return out;
}

// Page buttons of the icon grid: c counted from 1, n pages. A hole of one
// number is filled, longer holes become a gap.
export function icon_pager_pages(c, n) {
  const wanted = new Set([1, 2, 3, n]);
  if (c <= 4) [1, 2, 3, 4, 5].forEach((p) => wanted.add(p));
  else [c - 1, c, c + 1].forEach((p) => wanted.add(p));
  const sorted = [...wanted].filter((p) => p >= 1 && p <= n).sort((a, b) => a - b);
  const out = [];
  sorted.forEach((p, i) => {
    const previous = sorted[i - 1];
    if (i > 0 && p - previous === 2) out.push(previous + 1);
    else if (i > 0 && p - previous > 2) out.push(GAP);
    out.push(p);
  });
  return out;
}

// The icon grid's page holds whole rows of about 480 icons.
export function icon_page_size(columns) {
  return Math.ceil(480 / columns) * columns;
}

export function page_count(total, page_size) {
  return Math.max(1, Math.ceil(total / page_size));
}

// After a change of page size, the page that still holds the anchor icon (the
// selected one, at `index` on the page, or else the page's first).
export function reanchor_page(page, old_size, new_size, index = 0) {
  return Math.floor((page * old_size + index) / new_size);
}

// Columns of the icon grid for the width of its scroll area; a width under
// 120 px (a collapsed or hidden area) leaves them as they were.
export function columns_for_width(width, current) {
  if (!(width >= 120)) return current;
  return Math.max(2, Math.min(10, Math.floor(width / 96)));
}

// A pager's jump field: an integer from 1 to the page count, else null.
export function jump_target(text, pages) {
  const value = String(text).trim();
  if (!/^\d+$/.test(value)) return null;
  const n = Number(value);
  return n >= 1 && n <= pages ? n : null;
}
