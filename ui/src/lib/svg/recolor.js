const HEX_COLOUR = /#([0-9a-fA-F]{6}|[0-9a-fA-F]{3})(?![0-9a-fA-F])/g;
// Values that name other elements, never paint: id="…", href="…", xlink:href="…".
const REFERENCE_ATTRIBUTE = /(?<![\w:.-])(?:id|href|xlink:href)\s*=\s*("[^"]*"|'[^']*')/gi;
const STYLE_ELEMENT = /<style\b[^>]*>([\s\S]*?)<\/style\s*>/gi;
const AFTER_URL = /url\(\s*["']?$/i;

function normalise(digits) {
  const six = digits.length === 3 ? digits.replace(/./g, (d) => d + d) : digits;
  return `#${six.toLowerCase()}`;
}

// Spans [start, end) of the text where a hex run is a reference, not a colour.
function reference_spans(text) {
  const spans = [];
  for (const match of text.matchAll(REFERENCE_ATTRIBUTE)) {
    const value = match[1];
    const start = match.index + match[0].length - value.length;
    spans.push([start, start + value.length]);
  }
  // Inside <style>, an id selector is followed by its rule's "{", while a
  // colour value runs up to ";" or "}".
  for (const match of text.matchAll(STYLE_ELEMENT)) {
    const css = match[1];
    const css_start = match.index + match[0].indexOf('>') + 1;
    const delimiter = /[{};]/g;
    for (const hex of css.matchAll(HEX_COLOUR)) {
      delimiter.lastIndex = hex.index + hex[0].length;
      const next = delimiter.exec(css);
      if (next?.[0] === '{') spans.push([css_start + hex.index, css_start + hex.index + hex[0].length]);
    }
  }
  // Sorted and merged, so the colour scan below walks them once.
  spans.sort((a, b) => a[0] - b[0]);
  const merged = [];
  for (const span of spans) {
    const last = merged[merged.length - 1];
    if (last && span[0] <= last[1]) last[1] = Math.max(last[1], span[1]);
    else merged.push([...span]);
  }
  return merged;
}

// Every colour of the text: "#" and six or three hex digits, except where
// the run names an element (url(#…), href, id, a CSS id selector) — recolouring
// those would break gradients, clip paths and masks.
function colour_matches(text) {
  const spans = reference_spans(text);
  const found = [];
  let next_span = 0;
  for (const match of text.matchAll(HEX_COLOUR)) {
    const at = match.index;
    while (next_span < spans.length && spans[next_span][1] <= at) next_span += 1;
    if (next_span < spans.length && spans[next_span][0] <= at) continue;
    if (AFTER_URL.test(text.slice(Math.max(0, at - 8), at))) continue;
    found.push({ at, raw: match[0], colour: normalise(match[1]) });
  }
  return found;
}

// Up to six colours of the drawing, most used first; white goes last because
// it is usually the background.
export function dominant_colors(svg) {
  const counts = new Map();
  for (const { colour } of colour_matches(String(svg ?? ''))) counts.set(colour, (counts.get(colour) ?? 0) + 1);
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
  let out = '';
  let from = 0;
  for (const { at, raw, colour } of colour_matches(text)) {
    const replacement = lookup.get(colour);
    if (replacement === undefined) continue;
    out += text.slice(from, at) + replacement;
    from = at + raw.length;
  }
  return out + text.slice(from);
}
