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
