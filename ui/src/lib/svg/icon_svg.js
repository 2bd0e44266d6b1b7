import { sanitize_svg, SVG_NS } from './sanitize.js';

// The SVG text of an icon record ({width, height, body}) as the page draws it,
// before sanitising: what cards and previews show as <img> (an image runs no
// script), so the grid never pays DOMPurify per card.
export function icon_svg_text(icon, colour = 'currentColor', display = 48) {
  const w = String(icon.width);
  const h = String(icon.height);
  const d = String(display);
  const c = String(colour);
  return `<svg xmlns="${SVG_NS}" viewBox="0 0 ${w} ${h}" width="${d}" height="${d}" fill="${c}" color="${c}">${icon.body ?? ''}</svg>`;
}

// The stroke width chosen in pixels at the export size, in the icon's own
// viewBox units (independent of the size it is displayed at).
export function stroke_in_viewbox(icon, stroke, size) {
  return (stroke * Math.max(Number(icon.width), Number(icon.height))) / size;
}

// The text of every copy, drag, export and project asset of an icon.
export function build_icon_svg(icon, colour = 'currentColor', size = 48, stroke = null, display = size) {
  const clean = sanitize_svg(icon_svg_text(icon, colour, display));
  if (stroke === null || stroke === undefined) return clean;
  return apply_stroke_width(clean, stroke_in_viewbox(icon, stroke, size));
}

// A width of zero (0, 0.00, 0px, 0%) draws no stroke on purpose: it stays.
const ZERO_WIDTH = /^0(?:\.0+)?(?:[a-zA-Z]+|%)?$/;
// A stroke-width declaration at the start of a style or after ";", white
// space allowed before the name and around the colon; the value runs up to
// the next ";" or "!".
const STYLE_STROKE_WIDTH = /(^|;)(\s*)stroke-width\s*:([^;!]*)/gi;
const STYLE_STROKE = /(?:^|;)\s*stroke\s*:([^;!]*)/gi;

export function parse_svg(text) {
  const doc = new DOMParser().parseFromString(String(text ?? ''), 'image/svg+xml');
  const root = doc.documentElement;
  // Engines report a parse error as a <parsererror> element, at the root or inside it.
  if (!root || root.localName === 'parsererror' || doc.getElementsByTagName('parsererror').length > 0) return null;
  return root;
}

export function apply_stroke_width(svg, w) {
  const root = parse_svg(svg);
  if (!root || root.localName !== 'svg' || root.namespaceURI !== SVG_NS) return String(svg ?? '');
  const width = String(w);
  const keep = (v) => (ZERO_WIDTH.test(String(v).trim()) ? v : width);
  root.setAttribute('stroke-width', keep(root.getAttribute('stroke-width') ?? '1'));
  for (const element of root.querySelectorAll('[stroke-width]')) {
    const value = element.getAttribute('stroke-width');
    if (value !== '') element.setAttribute('stroke-width', keep(value));
  }
  for (const element of [root, ...root.querySelectorAll('[style]')]) {
    const style = element.getAttribute('style');
    if (style === null) continue;
    const next = style.replace(STYLE_STROKE_WIDTH, (_, sep, space, value) => `${sep}${space}stroke-width:${keep(value.trim())}`);
    if (next !== style) element.setAttribute('style', next);
  }
  return new XMLSerializer().serializeToString(root);
}

const NO_PAINT = new Set(['', 'none', 'transparent']);

// Whether some element below the root of an SVG text paints a stroke: what
// decides that the detail panel offers the stroke-width control.
export function svg_has_strokes(svg) {
  const root = parse_svg(svg);
  if (!root) return false;
  for (const element of root.querySelectorAll('*')) {
    const stroke = element.getAttribute('stroke');
    if (stroke !== null && !NO_PAINT.has(stroke.trim().toLowerCase())) return true;
    const style = element.getAttribute('style');
    if (style) {
      for (const match of style.matchAll(STYLE_STROKE)) {
        if (!NO_PAINT.has(match[1].trim().toLowerCase())) return true;
      }
    }
  }
  return false;
}

export function icon_has_strokes(icon) {
  return svg_has_strokes(build_icon_svg(icon));
}

const JSX_NAMES = Object.freeze({
  class: 'className',
  'clip-path': 'clipPath',
  'clip-rule': 'clipRule',
  'fill-opacity': 'fillOpacity',
  'fill-rule': 'fillRule',
  'stroke-dasharray': 'strokeDasharray',
  'stroke-dashoffset': 'strokeDashoffset',
  'stroke-linecap': 'strokeLinecap',
  'stroke-linejoin': 'strokeLinejoin',
  'stroke-miterlimit': 'strokeMiterlimit',
  'stroke-opacity': 'strokeOpacity',
  'stroke-width': 'strokeWidth',
  'stop-color': 'stopColor',
  'stop-opacity': 'stopOpacity',
  'xmlns:xlink': 'xmlnsXlink',
  'xlink:href': 'xlinkHref',
});

const ATTRIBUTE_NAME = /\s([a-zA-Z]+(?:[-:][a-zA-Z]+)*)=/g;
const STYLE_BEFORE_VALUE = /\sstyle\s*=\s*$/i;

function decode_xml(text) {
  return text.replace(/&(?:#(\d+)|#x([0-9a-fA-F]+)|(amp|lt|gt|quot|apos));/g, (whole, dec, hex, name) => {
    if (dec || hex) {
      const code = Number.parseInt(dec ?? hex, dec ? 10 : 16);
      return code <= 0x10ffff ? String.fromCodePoint(code) : whole;
    }
    return { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" }[name];
  });
}

// Splits at ";" outside quotes and parentheses.
function style_declarations(text) {
  const out = [];
  let depth = 0;
  let quote = null;
  let start = 0;
  for (let i = 0; i < text.length; i += 1) {
    const ch = text[i];
    if (quote) {
      if (ch === '\\') i += 1;
      else if (ch === quote) quote = null;
    } else if (ch === '"' || ch === "'") quote = ch;
    else if (ch === '(') depth += 1;
    else if (ch === ')') depth = Math.max(0, depth - 1);
    else if (ch === ';' && depth === 0) {
      out.push(text.slice(start, i));
      start = i + 1;
    }
  }
  out.push(text.slice(start));
  return out;
}

// A CSS property name as a key of React's style object.
function style_key(name) {
  if (name.startsWith('--')) return JSON.stringify(name);
  const lower = name.toLowerCase();
  const camel = (text) => text.replace(/-([a-z0-9])/g, (_, ch) => ch.toUpperCase());
  if (lower.startsWith('-ms-')) return camel(lower.slice(1));
  if (lower.startsWith('-')) {
    const rest = camel(lower.slice(1));
    return rest.charAt(0).toUpperCase() + rest.slice(1);
  }
  const key = camel(lower);
  return /^[A-Za-z_$][\w$]*$/.test(key) ? key : JSON.stringify(key);
}

// React takes a style object, never a string: style="a:b" → style={{a: "b"}}.
function style_object(value) {
  const entries = [];
  for (const declaration of style_declarations(decode_xml(value))) {
    const colon = declaration.indexOf(':');
    if (colon < 0) continue;
    const name = declaration.slice(0, colon).trim();
    if (!name) continue;
    entries.push(`${style_key(name)}: ${JSON.stringify(declaration.slice(colon + 1).trim())}`);
  }
  return `{{${entries.join(', ')}}}`;
}

// One tag: attribute names are renamed in the parts outside quoted values,
// and a quoted style value becomes an object.
function jsx_tag(tag) {
  let out = '';
  let i = 0;
  let unquoted = '';
  while (i < tag.length) {
    const ch = tag[i];
    if (ch !== '"' && ch !== "'") {
      unquoted += ch;
      i += 1;
      continue;
    }
    const end = tag.indexOf(ch, i + 1);
    const close = end < 0 ? tag.length : end + 1;
    const quoted = tag.slice(i, close);
    if (end >= 0 && STYLE_BEFORE_VALUE.test(unquoted)) {
      out += rename_attributes(unquoted) + style_object(quoted.slice(1, -1));
    } else {
      out += rename_attributes(unquoted) + quoted;
    }
    unquoted = '';
    i = close;
  }
  return out + rename_attributes(unquoted);
}

function rename_attributes(text) {
  return text.replace(ATTRIBUTE_NAME, (whole, name) => {
    const mapped = JSX_NAMES[name.toLowerCase()];
    return mapped ? ` ${mapped}=` : whole;
  });
}

// Where a markup construct that is not an element tag ends: comments, CDATA,
// processing instructions and declarations are copied as they are.
function skip_end(text, at) {
  for (const [open, close] of [
    ['<!--', '-->'],
    ['<![CDATA[', ']]>'],
    ['<?', '?>'],
    ['<!', '>'],
  ]) {
    if (text.startsWith(open, at)) {
      const end = text.indexOf(close, at + open.length);
      return end < 0 ? text.length : end + close.length;
    }
  }
  return -1;
}

// End of the tag that starts at `at` ("<"), across quoted attribute values.
function tag_end(text, at) {
  let quote = null;
  for (let i = at + 1; i < text.length; i += 1) {
    const ch = text[i];
    if (quote) {
      if (ch === quote) quote = null;
    } else if (ch === '"' || ch === "'") quote = ch;
    else if (ch === '>') return i + 1;
  }
  return text.length;
}

// SVG markup as JSX: attribute names React spells differently are renamed
// inside tags only (text and attribute values stay as written), and style
// strings become objects.
export function svg_to_jsx(svg) {
  const text = String(svg ?? '');
  let out = '';
  let i = 0;
  while (i < text.length) {
    const lt = text.indexOf('<', i);
    if (lt < 0) {
      out += text.slice(i);
      break;
    }
    out += text.slice(i, lt);
    const skipped = skip_end(text, lt);
    if (skipped >= 0) {
      out += text.slice(lt, skipped);
      i = skipped;
      continue;
    }
    const end = tag_end(text, lt);
    out += jsx_tag(text.slice(lt, end));
    i = end;
  }
  return out;
}

export function svg_to_vue(svg) {
  return `<template>\n  ${String(svg ?? '')}\n</template>`;
}
