import { svg_data_url } from '../lib/svg/data_url.js';

// Every piece of artwork on the page: an <img> of an SVG text (as a data URL)
// or of a same-origin file. Never draggable: WebKit starts its own image drag
// at 5 px, before the page's drag-out, and swallows the mouse-up.
export default function ArtworkImage({ svg, src, alt = '', lazy = false, ...rest }) {
  return (
    <img
      {...rest}
      src={svg !== undefined ? svg_data_url(svg) : src}
      alt={alt}
      draggable="false"
      loading={lazy ? 'lazy' : undefined}
      decoding="async"
    />
  );
}
