import { sanitize_svg, SVG_NS } from './sanitize.js';

const MAX_FILE_BYTES = 5 * 1024 * 1024;
const REMOVED_ELEMENTS = ['script', 'foreignObject', 'image', 'a', 'animate', 'animateTransform', 'set'];
const VECTOR_ELEMENTS = ['path', 'rect', 'circle', 'ellipse', 'polygon', 'polyline', 'line', 'text', 'use'];
const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;
const PLAIN_LENGTH = /^(\d+(?:\.\d+)?)(?:px)?$/;

// Every url(...) that does not point into the same document becomes "none":
// an imported drawing must not load anything.
export function neutralize_css_urls(text) {
  return String(text ?? '').replace(/url\(([^)]*)\)/gi, (whole, inside) => {
    let target = inside.trim();
    if (target.startsWith('"') || target.startsWith("'")) target = target.slice(1);
    if (target.endsWith('"') || target.endsWith("'")) target = target.slice(0, -1);
    return target.startsWith('#') ? whole : 'none';
  });
}

function parse_svg(text) {
  const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
  // WebKit reports a parse error as a <parsererror> inside the document.
  if (doc.getElementsByTagName('parsererror').length > 0) return null;
  return doc;
}

function elements_named(root, name) {
  return [...root.getElementsByTagNameNS('*', name)];
}

function view_box_of(root) {
  const given = root.getAttribute('viewBox');
  if (given !== null) {
    const parts = given.trim().split(/[\s,]+/);
    const numbers = parts.map((part) => (DECIMAL.test(part) ? Number(part) : NaN));
    if (numbers.length === 4 && numbers.every(Number.isFinite) && numbers[2] > 0 && numbers[3] > 0) return given;
  }
  const length = (name) => {
    const match = PLAIN_LENGTH.exec((root.getAttribute(name) ?? '').trim());
    return match ? Number(match[1]) : 0;
  };
  const width = length('width');
  const height = length('height');
  if (!(width > 0) || !(height > 0)) return null;
  return `0 0 ${width} ${height}`;
}

async function sha256_hex(text) {
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(text));
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

function fail(message) {
  throw new Error(message);
}

// The page's import check for an SVG file that becomes an illustration:
// refuses what is not a vector drawing, strips everything that could run,
// load or link, and names the result by the digest of what is kept.
export async function validate_import_svg(file) {
  const file_name = String(file?.name ?? '');
  if (!/\.svg$/i.test(file_name)) fail('只支持 SVG 文件');
  if (file.size > MAX_FILE_BYTES) fail('单个 SVG 不能超过 5 MB');

  const text = await file.text();
  const original = parse_svg(text);
  const first_root = original?.documentElement;
  if (!first_root || first_root.localName !== 'svg' || first_root.namespaceURI !== SVG_NS) fail('不是有效的 SVG');
  if (elements_named(original, 'image').length > 0) fail('含位图，请选择纯矢量 SVG');

  const cleaned = parse_svg(sanitize_svg(text));
  const root = cleaned?.documentElement;
  if (!root || root.localName !== 'svg') fail('SVG 清理失败');

  for (const name of REMOVED_ELEMENTS) elements_named(root, name).forEach((element) => element.remove());
  for (const style of elements_named(root, 'style')) {
    style.textContent = neutralize_css_urls(style.textContent.replace(/@import[^;]*(;|$)/gi, ''));
  }
  // By name, not through `attributes`: WebKit makes an Attr node for every
  // attribute listed that way, a quarter of a second for 100 drawings of
  // 50 KB. Qualified names are unique on an element of a parsed document.
  for (const element of [root, ...root.getElementsByTagName('*')]) {
    for (const name of element.getAttributeNames()) {
      const value = element.getAttribute(name);
      const local_name = name.slice(name.indexOf(':') + 1);
      if (/^on/i.test(name) || (local_name === 'href' && !value.startsWith('#'))) {
        element.removeAttribute(name);
      } else if (/url\(/i.test(value)) {
        element.setAttribute(name, neutralize_css_urls(value));
      }
    }
  }

  const view_box = view_box_of(root);
  if (view_box === null) fail('缺少有效 viewBox 或宽高');
  root.setAttribute('viewBox', view_box);
  root.setAttributeNS('http://www.w3.org/2000/xmlns/', 'xmlns', SVG_NS);
  if (!VECTOR_ELEMENTS.some((name) => elements_named(root, name).length > 0)) fail('没有可导入的矢量内容');

  const svg = new XMLSerializer().serializeToString(root);
  const digest = await sha256_hex(svg);
  return {
    id: `imported/${digest}`,
    name: digest,
    title: file_name.replace(/\.svg$/i, ''),
    svg,
    viewBox: view_box,
  };
}
