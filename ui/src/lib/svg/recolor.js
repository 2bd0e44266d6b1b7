const HEX_COLOUR = /#([0-9a-fA-F]{6}|[0-9a-fA-F]{3})(?![0-9a-fA-F])/g;

function normalise(digits) {
  const six = digits.length === 3 ? digits.replace(/./g, (d) => d + d) : digits;
  return `#${six.toLowerCase()}`;
}

// Up to six colours of the drawing, most used first; white goes last because
// it is usually the background.
export function dominant_colors(svg) {
  const counts = new Map();
  for (const match of String(svg ?? '').matchAll(HEX_COLOUR)) {
    const colour = normalise(match[1]);
    counts.set(colour, (counts.get(colour) ?? 0) + 1);
  }
  const rank = (colour) => (colour === '#ffffff' ? 1 : 0);
  return [...counts.entries()]
    .sort((a, b) => rank(a[0]) - rank(b[0]) || b[1] - a[1])
    .slice(0, 6)
    .map(([colour]) => colour);
}

// map: normalised colour → replacement (a plain object or a Map).
export function apply_recolor(svg, map) {
  const lookup = map instanceof Map ? map : new Map(Object.entries(map ?? {}));
  const text = String(svg ?? '');
  if (lookup.size === 0) return text;
  return text.replace(HEX_COLOUR, (whole, digits) => lookup.get(normalise(digits)) ?? whole);
}
