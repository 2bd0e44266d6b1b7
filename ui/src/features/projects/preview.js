import { SVG_NS } from '../../lib/svg/sanitize.js';

// An image cannot inherit the page's colour: an asset drawn in currentColor
// (added with the currentColor option) would show black on the dark theme.
// Its preview takes the theme's text colour on the root instead.
export function preview_svg(svg, colour) {
  const text = String(svg ?? '');
  if (!/currentcolor/i.test(text)) return text;
  const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
  const root = doc.documentElement;
  if (!root || root.namespaceURI !== SVG_NS || doc.getElementsByTagName('parsererror').length > 0) return text;
  const own = root.getAttribute('color');
  if (own === null || own.trim().toLowerCase() === 'currentcolor') root.setAttribute('color', colour);
  return new XMLSerializer().serializeToString(root);
}
