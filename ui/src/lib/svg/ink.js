import { normalize_hex } from '../color.js';
import { parse_svg } from './icon_svg.js';
import { SVG_NS } from './sanitize.js';

// The two tiles a preview may sit on, whatever the theme (kept in step with
// .preview-tile--light and .preview-tile--dark in projects.css).
export const PREVIEW_TILES = Object.freeze({ light: '#f5f5f4', dark: '#141615' });

// Below this contrast ratio a paint is as good as gone on a tile: white on
// the light tile is 1.09, black on the dark one 1.16 and the default ink
// #242725 there 1.21 (#333333 keeps 1.44, the grey preset #656b66 3.3).
const FAINT = 1.3;
// Artwork is mostly drawn for light paper: a light tile is taken as soon as
// this share of the ink would vanish on the dark one (outlines are a small
// share of a drawing's paints, and it is lost without them; white or yellow
// inside them may fade on the light tile) ...
const SOME_DARK_INK = 0.05;
// ... and a dark tile only for a drawing whose ink is mostly light.
const MOSTLY_LIGHT_INK = 0.6;

const NAMED = Object.freeze({
  black: '#000000',
  white: '#ffffff',
  gray: '#808080',
  grey: '#808080',
  silver: '#c0c0c0',
  red: '#ff0000',
  green: '#008000',
  blue: '#0000ff',
  yellow: '#ffff00',
  orange: '#ffa500',
  navy: '#000080',
  maroon: '#800000',
  purple: '#800080',
  teal: '#008080',
  olive: '#808000',
  lime: '#00ff00',
  aqua: '#00ffff',
  fuchsia: '#ff00ff',
});
const SHAPES = new Set(['path', 'rect', 'circle', 'ellipse', 'line', 'polyline', 'polygon', 'text', 'use']);
const SKIPPED = new Set(['defs', 'clipPath', 'mask', 'symbol', 'marker', 'pattern', 'linearGradient', 'radialGradient', 'style', 'title', 'desc', 'metadata']);
const PROPERTIES = ['fill', 'stroke', 'color', 'stop-color', 'opacity', 'fill-opacity', 'stroke-opacity', 'display'];
const INHERITED = ['fill', 'stroke', 'color', 'fill-opacity', 'stroke-opacity'];

// [r, g, b] in 0–255 of a CSS colour value, or null (none, unknown, url()).
export function parse_colour(text) {
  const value = String(text ?? '').trim().toLowerCase();
  const hex = normalize_hex(NAMED[value] ?? value);
  if (hex) return [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  const match = /^rgba?\(\s*([\d.]+%?)[\s,]+([\d.]+%?)[\s,]+([\d.]+%?)/.exec(value);
  if (match) return match.slice(1, 4).map((v) => Math.min(255, v.endsWith('%') ? (parseFloat(v) * 255) / 100 : parseFloat(v)));
  return null;
}

function luminance([r, g, b]) {
  const linear = (v) => {
    const c = v / 255;
    return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
}

// The WCAG contrast ratio of two colours, 1 to 21.
export function contrast(a, b) {
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

function declarations(text) {
  const found = {};
  for (const part of String(text ?? '').split(';')) {
    const colon = part.indexOf(':');
    if (colon < 0) continue;
    const name = part.slice(0, colon).trim().toLowerCase();
    if (PROPERTIES.includes(name)) found[name] = part.slice(colon + 1).replace(/!important/i, '').trim();
  }
  return found;
}

// The rules of the drawing's <style> elements for plain class, type and id
// selectors (what drawing programs write), in document order.
function style_rules(root) {
  const rules = [];
  for (const style of root.getElementsByTagName('style')) {
    const css = style.textContent.replace(/\/\*[\s\S]*?\*\//g, '');
    for (const [, selectors, body] of css.matchAll(/([^{}]+)\{([^{}]*)\}/g)) {
      const found = declarations(body);
      if (Object.keys(found).length === 0) continue;
      for (const selector of selectors.split(',').map((s) => s.trim())) {
        if (/^[.#]?[\w-]+$/.test(selector)) rules.push([selector, found]);
      }
    }
  }
  return rules;
}

function matches(selector, element) {
  if (selector.startsWith('.')) return element.classList?.contains(selector.slice(1)) ?? false;
  if (selector.startsWith('#')) return element.getAttribute('id') === selector.slice(1);
  return element.localName === selector;
}

// Presentation attributes, then the style sheet, then the style attribute.
function own_properties(element, rules) {
  const own = {};
  for (const name of PROPERTIES) {
    const value = element.getAttribute(name);
    if (value !== null) own[name] = value.trim();
  }
  for (const [selector, found] of rules) if (matches(selector, element)) Object.assign(own, found);
  return Object.assign(own, declarations(element.getAttribute('style')));
}

// The paints of the drawing: [{rgb, weight}], one unit of weight per painted
// fill or stroke of a shape (a gradient shares its unit among its stops).
// Inheritance, currentColor and the default black fill are followed.
export function ink_paints(svg) {
  const root = parse_svg(svg);
  if (!root || root.localName !== 'svg' || root.namespaceURI !== SVG_NS) return [];
  const rules = style_rules(root);
  const by_id = new Map([...root.querySelectorAll('[id]')].map((e) => [e.getAttribute('id'), e]));
  const paints = [];

  const gradient_stops = (id) => {
    const seen = new Set();
    let gradient = by_id.get(id);
    // A gradient may take its stops from another through href.
    while (gradient && !seen.has(gradient)) {
      seen.add(gradient);
      const stops = [...gradient.children].filter((child) => child.localName === 'stop');
      if (stops.length > 0) return stops;
      const href = gradient.getAttribute('href') ?? gradient.getAttribute('xlink:href') ?? '';
      gradient = href.startsWith('#') ? by_id.get(href.slice(1)) : null;
    }
    return [];
  };

  const add = (value, opacity, state, weight) => {
    if (!(weight > 0) || opacity <= 0) return;
    const text = String(value ?? '').trim();
    const reference = /^url\(\s*['"]?#([^'")\s]+)/i.exec(text);
    if (reference) {
      const stops = gradient_stops(reference[1]);
      for (const stop of stops) {
        const own = own_properties(stop, rules);
        const colour = own['stop-color'] ?? '#000000';
        add(/^currentcolor$/i.test(colour) ? (own.color ?? state.color) : colour, opacity, state, weight / stops.length);
      }
      return;
    }
    const rgb = parse_colour(/^currentcolor$/i.test(text) ? state.color : text);
    if (rgb) paints.push({ rgb, weight });
  };

  const walk = (element, inherited) => {
    if (SKIPPED.has(element.localName)) return;
    const own = own_properties(element, rules);
    if (own.display === 'none') return;
    const state = { ...inherited, opacity: inherited.opacity * number_or(own.opacity, 1) };
    for (const name of INHERITED) if (own[name] !== undefined && own[name] !== 'inherit') state[name] = own[name];
    if (SHAPES.has(element.localName)) {
      if (element.localName !== 'line') add(state.fill, state.opacity * number_or(state['fill-opacity'], 1), state, 1);
      add(state.stroke, state.opacity * number_or(state['stroke-opacity'], 1), state, 1);
    }
    for (const child of element.children) walk(child, state);
  };
  walk(root, { fill: '#000000', stroke: 'none', color: '#000000', opacity: 1 });
  return paints;
}

function number_or(text, fallback) {
  const value = parseFloat(text);
  return Number.isFinite(value) ? Math.max(0, Math.min(1, value)) : fallback;
}

// The share of the paints' weight that is faint on a tile colour.
function hidden_share(paints, tile) {
  const rgb = parse_colour(tile);
  let total = 0;
  let hidden = 0;
  for (const { rgb: paint, weight } of paints) {
    total += weight;
    if (contrast(paint, rgb) < FAINT) hidden += weight;
  }
  return total > 0 ? hidden / total : 0;
}

// The tile ("light" or "dark") a drawing's preview sits on: light for a
// drawing with dark ink (black doodles, icons in the default colour), dark
// for one whose ink is mostly light (white icons), else the theme's own.
export function preview_tile(svg, theme) {
  const paints = ink_paints(svg);
  if (hidden_share(paints, PREVIEW_TILES.dark) >= SOME_DARK_INK) return 'light';
  if (hidden_share(paints, PREVIEW_TILES.light) >= MOSTLY_LIGHT_INK) return 'dark';
  return theme === 'dark' ? 'dark' : 'light';
}
