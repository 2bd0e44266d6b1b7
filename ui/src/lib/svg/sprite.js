import { icon_svg_text } from './icon_svg.js';
import { SVG_NS } from './sanitize.js';

// Several icons in one SVG image, side by side, each `size` pixels wide.
// WebKit builds a whole SVG document for every image it shows, so a row of
// cards that shares one image costs one document instead of one per card;
// each card shows its own part of it.
//
// An icon joins a shared image only when its body can neither spoil nor
// reach the others: a strict subset of well-formed XML made of plain shapes,
// without references (url(), ids are then harmless), style sheets,
// animations, prefixed names or entities other than the five predefined.
// Anything else keeps an image of its own.
const SHAPES = new Set(['path', 'g', 'circle', 'ellipse', 'rect', 'line', 'polyline', 'polygon']);
const NAME = '[A-Za-z][A-Za-z0-9_.-]*';
const TAG = new RegExp(`<(/?)(${NAME})((?:\\s+${NAME}\\s*=\\s*(?:"[^"<]*"|'[^'<]*'))*)\\s*(/?)>|[^<]+`, 'y');
const ATTRIBUTES = new RegExp(`\\s+(${NAME})\\s*=\\s*(?:"[^"<]*"|'[^'<]*')`, 'g');
const LOOSE_AMPERSAND = /&(?!(?:amp|lt|gt|quot|apos);)/;
const NOT_XML_CHARACTER = /[\u0000-\u0008\u000B\u000C\u000E-\u001F\uFFFE\uFFFF]|[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

export function shares_an_image(body) {
  if (typeof body !== 'string' || /url\s*\(/i.test(body) || body.includes(']]>') || LOOSE_AMPERSAND.test(body) || NOT_XML_CHARACTER.test(body)) {
    return false;
  }
  const open = [];
  TAG.lastIndex = 0;
  while (TAG.lastIndex < body.length) {
    const match = TAG.exec(body);
    if (!match) return false;
    const [, closing, name, attributes, self_closing] = match;
    if (name === undefined) continue; // text between tags
    if (!SHAPES.has(name)) return false;
    if (closing) {
      if (attributes || self_closing || open.pop() !== name) return false;
      continue;
    }
    const seen = new Set();
    for (const [, attribute] of attributes.matchAll(ATTRIBUTES)) {
      if (seen.has(attribute)) return false;
      seen.add(attribute);
    }
    if (!self_closing) open.push(name);
  }
  return open.length === 0;
}

// The text of one image holding `icons` (each passes shares_an_image) as
// icon_svg_text draws them, the k-th at x = k × size.
export function row_sprite_text(icons, colour, size) {
  const members = icons.map((icon, k) => icon_svg_text(icon, colour, size).replace('<svg ', `<svg x="${k * size}" `));
  return `<svg xmlns="${SVG_NS}" width="${icons.length * size}" height="${size}">${members.join('')}</svg>`;
}
