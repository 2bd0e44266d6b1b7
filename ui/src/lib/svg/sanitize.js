import DOMPurify from 'dompurify';

export const SVG_NS = 'http://www.w3.org/2000/svg';
const XLINK_NS = 'http://www.w3.org/1999/xlink';

let purifier = null;

// One DOMPurify instance with its own hook, so nobody else's hooks change
// what artwork keeps.
function get_purifier() {
  if (purifier) return purifier;
  purifier = DOMPurify(window);
  // The svg profile drops every <use>; a reference into the same document is
  // harmless and many icons are drawn with it, anything else goes.
  purifier.addHook('uponSanitizeElement', (node, data) => {
    if (data.tagName !== 'use') return;
    const targets = [node.getAttribute('href'), node.getAttributeNS(XLINK_NS, 'href')].filter((v) => v !== null);
    if (targets.length === 0 || !targets.every((target) => target.startsWith('#'))) node.parentNode?.removeChild(node);
  });
  return purifier;
}

// Cleans SVG markup with DOMPurify's svg and svgFilters profiles. The result
// is serialised as XML: the profile's HTML string writes "&nbsp;" and raw "<"
// inside attribute values, which no XML parser (nor an exported .svg) accepts.
export function sanitize_svg(text) {
  const fragment = get_purifier().sanitize(String(text ?? ''), {
    USE_PROFILES: { svg: true, svgFilters: true },
    ADD_TAGS: ['use'],
    ADD_ATTR: ['href', 'xlink:href'],
    RETURN_DOM_FRAGMENT: true,
  });
  const serializer = new XMLSerializer();
  let out = '';
  for (const node of fragment.childNodes) out += serializer.serializeToString(node);
  return out;
}
