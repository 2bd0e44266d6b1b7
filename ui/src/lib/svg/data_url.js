// Artwork reaches the page only as an <img> with a data URL: an image runs no
// script, loads nothing and cannot restyle the page. (blob: URLs are refused
// by the content security policy.)
const SVG_DATA_URL_PREFIX = 'data:image/svg+xml;charset=utf-8,';

export function svg_data_url(svg_text) {
  return SVG_DATA_URL_PREFIX + encodeURIComponent(String(svg_text ?? ''));
}
