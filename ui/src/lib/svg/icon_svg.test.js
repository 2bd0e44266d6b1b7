import { describe, expect, it } from 'vitest';
import { apply_stroke_width, build_icon_svg, icon_svg_text, svg_has_strokes, svg_to_jsx, svg_to_vue } from './icon_svg.js';
import { clipboard_png_size, EXPORT_SIZE_MESSAGE, ico_from_png, render_png_or_ico, square_fit } from './raster.js';

const NS = 'http://www.w3.org/2000/svg';
const LINE_BODY = '<path fill="none" stroke="currentColor" stroke-width="2" d="M4 12h16"/>';
const icon = (width, height, body = LINE_BODY) => ({ id: 1, width, height, body });
const opening_tag = (svg) => svg.slice(0, svg.indexOf('>') + 1);
const attribute_names = (svg) => [...opening_tag(svg).matchAll(/\s([\w:-]+)="/g)].map((m) => m[1]);
const widths = (svg) =>
  [...new DOMParser().parseFromString(svg, 'image/svg+xml').querySelectorAll('[stroke-width]')].map((e) => e.getAttribute('stroke-width'));

describe('build_icon_svg', () => {
  it('writes the opening tag with its attributes in order', () => {
    const svg = build_icon_svg(icon(24, 16), '#dc2626', 32);
    expect(attribute_names(svg)).toEqual(['xmlns', 'viewBox', 'width', 'height', 'fill', 'color']);
    expect(opening_tag(svg)).toBe(`<svg xmlns="${NS}" viewBox="0 0 24 16" width="32" height="32" fill="#dc2626" color="#dc2626">`);
    expect(svg.endsWith('</svg>')).toBe(true);
    expect(build_icon_svg(icon(24, 24))).toContain('width="48" height="48" fill="currentColor" color="currentColor"');
  });

  it('shows the unsanitised text the cards draw with the same opening tag', () => {
    expect(opening_tag(icon_svg_text(icon(24, 16), '#dc2626', 32))).toBe(opening_tag(build_icon_svg(icon(24, 16), '#dc2626', 32)));
  });

  it('sanitises what leaves the page', () => {
    const svg = build_icon_svg(icon(24, 24, '<path d="M0 0"/><script>alert(1)</script><path onclick="x()" d="M1 1"/>'));
    expect(svg).not.toContain('script');
    expect(svg).not.toContain('onclick');
  });

  it.each([
    // stroke in pixels at the export size → viewBox units, whatever the display size
    [24, 24, 2, 48, 48, '1'],
    [24, 24, 2, 24, 24, '2'],
    [16, 24, 1.5, 32, 32, '1.125'],
    [24, 24, 2, 48, 76, '1'],
    [24, 24, 3, 256, 76, '0.28125'],
  ])('%i×%i with %s px at size %i (shown at %i) has stroke-width %s', (w, h, stroke, size, display, expected) => {
    const svg = build_icon_svg(icon(w, h), '#000000', size, stroke, display);
    expect(widths(svg)).toEqual([expected, expected]);
    expect(opening_tag(svg)).toContain(`width="${display}"`);
  });
});

describe('apply_stroke_width', () => {
  const wrap = (inner, root = '') => `<svg xmlns="${NS}"${root} viewBox="0 0 24 24">${inner}</svg>`;
  const parse = (svg) => new DOMParser().parseFromString(svg, 'image/svg+xml').documentElement;

  it('gives the root the width unless it had a zero width', () => {
    expect(parse(apply_stroke_width(wrap('<path/>'), 1.5)).getAttribute('stroke-width')).toBe('1.5');
    expect(parse(apply_stroke_width(wrap('<path/>', ' stroke-width="3"'), 1.5)).getAttribute('stroke-width')).toBe('1.5');
    expect(parse(apply_stroke_width(wrap('<path/>', ' stroke-width="0"'), 1.5)).getAttribute('stroke-width')).toBe('0');
  });

  it.each([
    ['stroke-width="2"', '1.5'],
    ['stroke-width="0"', '0'],
    ['stroke-width="0.00"', '0.00'],
    ['stroke-width="0px"', '0px'],
    ['stroke-width="0%"', '0%'],
    ['stroke-width=" 0 "', ' 0 '],
    ['stroke-width="0.5"', '1.5'],
    ['stroke-width="1e0"', '1.5'],
  ])('an element with %s keeps %j', (attribute, expected) => {
    const out = parse(apply_stroke_width(wrap(`<path ${attribute}/>`), 1.5));
    expect(out.querySelector('path').getAttribute('stroke-width')).toBe(expected);
  });

  it.each([
    ['stroke-width:2', 'stroke-width:1.5'],
    ['fill:red;stroke-width: 2 ;stroke:blue', 'fill:red;stroke-width:1.5;stroke:blue'],
    // white space before the name after ";"
    ['fill:red; stroke-width:2', 'fill:red; stroke-width:1.5'],
    ['fill:red;  stroke-width : 2px', 'fill:red;  stroke-width:1.5'],
    ['stroke-width:2!important', 'stroke-width:1.5!important'],
    ['STROKE-WIDTH:4', 'stroke-width:1.5'],
    ['stroke-width:0px', 'stroke-width:0px'],
    ['stroke-width: 0 ', 'stroke-width:0'],
    // only whole declarations: a longer name is another property
    ['-x-stroke-width:2', '-x-stroke-width:2'],
  ])('style %j → %j', (style, expected) => {
    const out = parse(apply_stroke_width(wrap(`<path style="${style}"/>`), 1.5));
    expect(out.querySelector('path').getAttribute('style')).toBe(expected);
  });

  it.each([
    ['not xml <svg', 'not xml <svg'],
    [`<svg xmlns="${NS}"><path></svg>`, `<svg xmlns="${NS}"><path></svg>`],
    [`<g xmlns="${NS}"/>`, `<g xmlns="${NS}"/>`],
    ['', ''],
  ])('returns %j unchanged', (text, expected) => expect(apply_stroke_width(text, 2)).toBe(expected));
});

describe('has strokes', () => {
  const svg = (inner) => `<svg xmlns="${NS}" viewBox="0 0 24 24" stroke="red">${inner}</svg>`;
  it.each([
    ['<path stroke="currentColor"/>', true],
    ['<g><path stroke=" #000 "/></g>', true],
    ['<path stroke="none"/>', false],
    ['<path stroke="Transparent"/>', false],
    ['<path stroke="  "/>', false],
    ['<path d="M0 0"/>', false],
    ['<path style="stroke:#000"/>', true],
    ['<path style="fill:red; stroke : blue"/>', true],
    ['<path style="stroke:none"/>', false],
    ['<path style="stroke-width:2"/>', false],
    ['<path style="fill:red;stroke: TRANSPARENT !important"/>', false],
  ])('%s → %s (the root does not count)', (inner, expected) => expect(svg_has_strokes(svg(inner))).toBe(expected));

  it('is false for text that does not parse', () => expect(svg_has_strokes('<svg><path></svg>')).toBe(false));
});

describe('svg_to_jsx', () => {
  it.each([
    ['<path stroke-linecap="round" class="a"/>', '<path strokeLinecap="round" className="a"/>'],
    ['<use XLINK:HREF="#a"/>', '<use xlinkHref="#a"/>'],
    ['<svg xmlns:xlink="x" fill-rule="evenodd">', '<svg xmlnsXlink="x" fillRule="evenodd">'],
    // the one white-space character before a renamed attribute becomes a blank
    ['<path\n\tclip-path="url(#c)"/>', '<path\n clipPath="url(#c)"/>'],
    ['<path fill="red" data-name="x" font-size="2" aria-label="y"/>', '<path fill="red" data-name="x" font-size="2" aria-label="y"/>'],
    // values and text are never touched
    ['<path title=" class=x"/>', '<path title=" class=x"/>'],
    ["<path d=' stroke-width=2'/>", "<path d=' stroke-width=2'/>"],
    ['<text> class=a stroke-width=1</text>', '<text> class=a stroke-width=1</text>'],
    ['<!-- class=a --><path/>', '<!-- class=a --><path/>'],
    // style strings become objects
    ['<path style="stroke-width:2"/>', '<path style={{strokeWidth: "2"}}/>'],
    [
      '<path style="fill: red; -webkit-mask: url(&quot;a;b&quot;); -ms-filter: none; --tone: 1;"/>',
      '<path style={{fill: "red", WebkitMask: "url(\\"a;b\\")", msFilter: "none", "--tone": "1"}}/>',
    ],
    ["<path style='font-family:\"A;B\", x'/>", '<path style={{fontFamily: "\\"A;B\\", x"}}/>'],
    ['<path style=""/>', '<path style={{}}/>'],
  ])('%j → %j', (svg, jsx) => expect(svg_to_jsx(svg)).toBe(jsx));

  it('leaves built-in icons without style unchanged apart from the names', () => {
    const svg = build_icon_svg(icon(24, 24, '<g fill="none" stroke="currentColor" stroke-linecap="round" stroke-linejoin="round"><path d="M1 1"/></g>'));
    expect(svg_to_jsx(svg)).toBe(svg.replace('stroke-linecap=', 'strokeLinecap=').replace('stroke-linejoin=', 'strokeLinejoin='));
  });

  it('wraps Vue templates', () => {
    expect(svg_to_vue('<svg/>')).toBe('<template>\n  <svg/>\n</template>');
  });
});

describe('PNG and ICO', () => {
  it.each([0, 257, 12.5, -1, Number.NaN, '48'])('refuses the size %j', async (size) => {
    await expect(render_png_or_ico(`<svg xmlns="${NS}"/>`, size, 'png')).rejects.toThrow(EXPORT_SIZE_MESSAGE);
  });

  it.each([
    [48, 48],
    [255, 255],
    [256, 0],
    [1, 1],
  ])('an ICO of size %i writes %i into bytes 6 and 7 and holds the PNG unchanged', (size, byte) => {
    const png = new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3]);
    const ico = ico_from_png(png, size);
    const view = new DataView(ico.buffer);
    expect(ico.length).toBe(png.length + 22);
    expect([view.getUint16(0, true), view.getUint16(2, true), view.getUint16(4, true)]).toEqual([0, 1, 1]);
    expect([ico[6], ico[7], ico[8], ico[9]]).toEqual([byte, byte, 0, 0]);
    expect([view.getUint16(10, true), view.getUint16(12, true)]).toEqual([1, 32]);
    expect([view.getUint32(14, true), view.getUint32(18, true)]).toEqual([png.length, 22]);
    expect([...ico.slice(22)]).toEqual([...png]);
  });

  it.each([
    [8, 48, 48, 16, 16],
    [48, 48, 48, 48, 48],
    [2000, 10, 10, 1024, 1024],
    [640, 200, 100, 640, 320],
    [640, 100, 200, 320, 640],
    [47.6, 0, 0, 48, 48],
    [16, 1000, 1, 16, 1],
    [16, 1, 1000, 1, 16],
  ])('a clipboard PNG at %s of a %i×%i drawing is %i×%i', (size, w, h, width, height) =>
    expect(clipboard_png_size(size, w, h)).toEqual({ width, height }),
  );

  it.each([
    [64, 24, 24, { x: 0, y: 0, width: 64, height: 64 }],
    [64, 200, 100, { x: 0, y: 16, width: 64, height: 32 }],
    [64, 100, 200, { x: 16, y: 0, width: 32, height: 64 }],
    [24, 300, 100, { x: 0, y: 8, width: 24, height: 8 }],
    [48, 0, 0, { x: 0, y: 0, width: 48, height: 48 }],
  ])('a square PNG at %i of a %i×%i drawing keeps its aspect', (size, w, h, box) => expect(square_fit(size, w, h)).toEqual(box));
});
