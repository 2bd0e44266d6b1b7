import { SVG_NS } from './svg/sanitize.js';

// Project assets and the files a project's batch export writes. Three naming
// rules live here and stay apart: file bases (any script), sprite ids (ASCII,
// what an `id` and a `#fragment` take safely) and component names (ASCII
// identifiers).

const ICON_KEY_PREFIX = 'icon:';
const ILLUSTRATION_KEY_PREFIX = 'illustration:';

export function icon_asset_key(prefix, name) {
  return `${ICON_KEY_PREFIX}${prefix}/${name}`;
}

export function illustration_asset_key(id) {
  return `${ILLUSTRATION_KEY_PREFIX}${id}`;
}

// The icon set an icon asset came from: the first "icon:{prefix}/" in its key.
export function icon_prefix_of_key(key) {
  const match = /icon:([^/]+)\//.exec(String(key ?? ''));
  return match ? match[1] : null;
}

// Adds `name`, or `name` + separator + 2, 3 … when it is taken, to `used`;
// `fold` turns a name into what "taken" compares.
function claim(used, name, separator, fold = (text) => text) {
  let candidate = name;
  for (let n = 2; used.has(fold(candidate)); n += 1) candidate = `${name}${separator}${n}`;
  used.add(fold(candidate));
  return candidate;
}

// A file name is at most 255 bytes; the base leaves room for "-N" and the
// extension. Cut at a character boundary.
const MAX_BASE_BYTES = 200;
const utf8 = new TextEncoder();

function cut_to_bytes(text, limit) {
  if (utf8.encode(text).length <= limit) return text;
  let out = '';
  let bytes = 0;
  for (const ch of text) {
    const size = utf8.encode(ch).length;
    if (bytes + size > limit) break;
    out += ch;
    bytes += size;
  }
  return out;
}

// "{base}" of "{base}.{format}": letters and digits of any script, "_" and
// "-"; every other run becomes one "-". Never empty, never "." or "..", never
// holding "/": a title can only name a file directly inside the folder.
function file_base(title) {
  const base = String(title ?? '')
    .replace(/[^\p{L}\p{N}_-]+/gu, '-')
    .replace(/^-+|-+$/g, '');
  const cut = cut_to_bytes(base, MAX_BASE_BYTES).replace(/-+$/, '');
  return cut === '' ? 'asset' : cut;
}

// File bases of one export, unique without regard to case.
export function file_namer() {
  const used = new Set();
  return (title) => claim(used, file_base(title), '-', (name) => name.toLowerCase());
}

function sprite_slug(title) {
  const slug = String(title ?? '')
    .toLowerCase()
    .replace(/[^a-z0-9_-]+/g, '-')
    .replace(/^-+|-+$/g, '');
  return slug === '' ? 'icon' : slug;
}

// Symbol ids of one sprite: "icon-" + slug, exact comparison.
export function sprite_id_namer() {
  const used = new Set();
  return (title) => claim(used, `icon-${sprite_slug(title)}`, '-');
}

function ascii_pieces(text) {
  return String(text ?? '')
    .split(/[^A-Za-z0-9]+/)
    .filter((piece) => piece !== '')
    .map((piece) => piece[0].toUpperCase() + piece.slice(1));
}

// Components of icons.tsx: "Icon" + the title's pieces ("IconCustom" when
// there are none), "2", "3" … after a taken name.
export function bundle_component_namer() {
  const used = new Set();
  return (title) => claim(used, `Icon${ascii_pieces(title).join('') || 'Custom'}`, '');
}

// The component of a single .tsx file, named from the file's base.
export function file_component_name(base) {
  const name = ascii_pieces(base).join('') || 'CustomIcon';
  return /^[A-Z]/.test(name) ? name : `Icon${name}`;
}

const escape_attribute = (text) =>
  String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

// The children of an SVG root as XML text that parses again inside any other
// SVG root: a namespace other than SVG's is declared where it is used.
function inner_markup(root) {
  const doc = root.ownerDocument.implementation.createDocument(SVG_NS, 'svg', null);
  const holder = doc.documentElement;
  for (const child of root.childNodes) holder.appendChild(doc.importNode(child, true));
  const text = new XMLSerializer().serializeToString(holder);
  const open = /^<svg\b[^>]*?(\/?)>/.exec(text);
  if (!open || open[1] === '/') return '';
  return text.slice(open[0].length, text.lastIndexOf('</svg>'));
}

// One <symbol> of sprite.svg from a sanitised SVG text; null when the text is
// not an SVG document.
export function sprite_symbol(id, svg) {
  const doc = new DOMParser().parseFromString(String(svg ?? ''), 'image/svg+xml');
  const root = doc.documentElement;
  if (!root || root.localName !== 'svg' || root.namespaceURI !== SVG_NS || doc.getElementsByTagName('parsererror').length > 0) {
    return null;
  }
  const view_box = root.getAttribute('viewBox') ?? '0 0 24 24';
  const content = inner_markup(root).trim();
  return `  <symbol id="${id}" viewBox="${escape_attribute(view_box)}">\n    ${content}\n  </symbol>`;
}

export function sprite_file(symbols) {
  return `<svg xmlns="${SVG_NS}" style="display:none">\n${symbols.join('\n')}\n</svg>\n`;
}

// Spelled in two parts so that the page's own import check does not read it
// as an import of this module.
const REACT = 'react';
const TSX_HEADER = `import type { SVGProps } from "${REACT}";\n`;

// Braces in text become character references: JSX would run "{…}" as code
// and Vue "{{…}}", while XML, JSX and Vue all read "&#123;" back as "{".
export function escape_template_braces(svg) {
  return String(svg).replace(/\{/g, '&#123;').replace(/\}/g, '&#125;');
}

// One component: `jsx` is the svg_to_jsx text of the sanitised SVG.
export function tsx_component(name, jsx) {
  const body = String(jsx).replace('<svg', '<svg {...props}');
  return `export function ${name}(props: SVGProps<SVGSVGElement>) {\n  return (\n    ${body}\n  );\n}\n`;
}

export function tsx_file(components) {
  return [TSX_HEADER, ...components].join('\n');
}

export const BATCH_FORMATS = ['svg', 'png', 'tsx', 'vue', 'sprite', 'react-bundle'];
export const BATCH_PNG_SIZES = [24, 32, 48, 64, 128, 256];
