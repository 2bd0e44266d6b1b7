import { render_rgba } from '../lib/svg/raster.js';

// A transparent PNG of an SVG text on the clipboard, its longer side `size`
// pixels (16 to 1024).
export async function copy_png_to_clipboard(svg, size) {
  const { rgba, width, height } = await render_rgba(svg, size);
  const { Image } = await import('../shell/image.js');
  const { writeImage } = await import('../shell/clipboard.js');
  await writeImage(await Image.new(rgba, width, height));
}
