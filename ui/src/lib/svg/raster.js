import { svg_data_url } from './data_url.js';

export const EXPORT_SIZE_MESSAGE = '导出尺寸需要在 1–256px 之间';
const RENDER_MESSAGE = '图标渲染失败，请重试';
const CANVAS_MESSAGE = '无法创建图标画布';
const PNG_MESSAGE = 'PNG 生成失败';

function load_svg_image(svg) {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(RENDER_MESSAGE));
    image.src = svg_data_url(svg);
  });
}

function canvas_of(width, height) {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error(CANVAS_MESSAGE);
  return { canvas, context };
}

function canvas_png(canvas) {
  return new Promise((resolve, reject) => {
    canvas.toBlob((blob) => {
      if (!blob) {
        reject(new Error(PNG_MESSAGE));
        return;
      }
      blob.arrayBuffer().then((buffer) => resolve(new Uint8Array(buffer)), () => reject(new Error(PNG_MESSAGE)));
    }, 'image/png');
  });
}

// An icon file holding one PNG image: the 22-byte header, then the PNG as it is.
export function ico_from_png(png, size) {
  const out = new Uint8Array(22 + png.length);
  const view = new DataView(out.buffer);
  view.setUint16(0, 0, true);
  view.setUint16(2, 1, true);
  view.setUint16(4, 1, true);
  out[6] = size === 256 ? 0 : size;
  out[7] = size === 256 ? 0 : size;
  out[8] = 0;
  out[9] = 0;
  view.setUint16(10, 1, true);
  view.setUint16(12, 32, true);
  view.setUint32(14, png.length, true);
  view.setUint32(18, 22, true);
  out.set(png, 22);
  return out;
}

function valid_export_size(size) {
  return Number.isInteger(size) && size >= 1 && size <= 256;
}

// Where a drawing lands on a size × size canvas: scaled to fit with its
// aspect kept and centred, so a wide illustration is not squashed. A drawing
// of unknown size fills the square.
export function square_fit(size, natural_width, natural_height) {
  if (!(natural_width > 0 && natural_height > 0)) return { x: 0, y: 0, width: size, height: size };
  const scale = size / Math.max(natural_width, natural_height);
  const width = natural_width * scale;
  const height = natural_height * scale;
  return { x: (size - width) / 2, y: (size - height) / 2, width, height };
}

// PNG or ICO bytes of an SVG text drawn on a size × size canvas.
export async function render_png_or_ico(svg, size, format) {
  if (!valid_export_size(size)) throw new Error(EXPORT_SIZE_MESSAGE);
  const image = await load_svg_image(svg);
  const { canvas, context } = canvas_of(size, size);
  const { x, y, width, height } = square_fit(size, image.naturalWidth, image.naturalHeight);
  context.drawImage(image, x, y, width, height);
  const png = await canvas_png(canvas);
  return format === 'ico' ? ico_from_png(png, size) : png;
}

// The clipboard image's size: the longer side is the size asked for (rounded,
// 16 to 1024), the other keeps the drawing's aspect.
export function clipboard_png_size(size, natural_width, natural_height) {
  const rounded = Math.round(Number(size));
  const r = Math.min(1024, Math.max(16, Number.isFinite(rounded) ? rounded : 16));
  const a = natural_width > 0 && natural_height > 0 ? natural_width / natural_height : 1;
  if (a >= 1) return { width: r, height: Math.max(1, Math.round(r / a)) };
  return { width: Math.max(1, Math.round(r * a)), height: r };
}

// RGBA pixels of an SVG text at the clipboard image's size.
export async function render_rgba(svg, size) {
  const image = await load_svg_image(svg);
  const { width, height } = clipboard_png_size(size, image.naturalWidth, image.naturalHeight);
  const { context } = canvas_of(width, height);
  context.drawImage(image, 0, 0, width, height);
  const pixels = context.getImageData(0, 0, width, height);
  return { rgba: new Uint8Array(pixels.data.buffer.slice(0)), width, height };
}
