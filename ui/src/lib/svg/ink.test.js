import { describe, expect, it } from 'vitest';
import { icon_svg_text } from './icon_svg.js';
import { contrast, ink_paints, parse_colour, preview_tile, PREVIEW_TILES } from './ink.js';

const NS = 'xmlns="http://www.w3.org/2000/svg"';
const svg = (body, root = '') => `<svg ${NS} viewBox="0 0 100 100"${root}>${body}</svg>`;
const line_icon = { width: 24, height: 24, body: '<path fill="none" stroke="currentColor" stroke-width="2" d="M4 12h16"/>' };
const solid_icon = { width: 24, height: 24, body: '<path d="M4 4h16v16H4z"/>' };
// Outlines drawn as filled shapes under one group, as Open Doodles are.
const doodle = svg(
  `<g fill="none"><path fill="#FF5678" d="M1 1h9v9z"/><g fill="#000">${'<path d="M0 0h1v1z"/>'.repeat(12)}</g></g>`,
);
// Black outlines, white paper inside them and a few colours.
const paper_doodle = svg(
  '<defs><style>.ink{fill:#231f20}.paper{fill:#fff}.sun{fill:#fff200}</style></defs>' +
    `${'<path class="ink" d="M0 0h1v1z"/>'.repeat(2)}${'<path class="paper" d="M0 0h1v1z"/>'.repeat(5)}${'<path class="sun" d="M0 0h1v1z"/>'.repeat(3)}`,
);

describe('preview_tile', () => {
  it.each([
    ['an icon in the default colour', icon_svg_text(solid_icon, '#242725'), 'light', 'light'],
    ['a line icon in the default colour', icon_svg_text(line_icon, '#242725'), 'light', 'light'],
    ['an icon in the preset white', icon_svg_text(solid_icon, '#ffffff'), 'dark', 'dark'],
    ['a line icon in white', icon_svg_text(line_icon, '#ffffff'), 'dark', 'dark'],
    ['an icon in the dark theme text colour', icon_svg_text(line_icon, '#ecefeb'), 'dark', 'dark'],
    ['an icon in blue', icon_svg_text(solid_icon, '#2563eb'), 'light', 'dark'],
    ['an icon in the grey preset', icon_svg_text(solid_icon, '#656b66'), 'light', 'dark'],
    ['black ink doodle', doodle, 'light', 'light'],
    ['black outlines around white paper', paper_doodle, 'light', 'light'],
    ['shapes without a fill are black', svg('<circle cx="50" cy="50" r="40"/>'), 'light', 'light'],
    ['white through a class rule', svg('<style>.a { fill: #FFF }</style><path class="a" d="M0 0h9v9z"/>'), 'dark', 'dark'],
    ['white by name and by rgb()', svg('<path fill="white" d="M0 0h9v9z"/><path style="fill: rgb(255, 255, 255)" d="M0 0h9v9z"/>'), 'dark', 'dark'],
    ['a white gradient', svg('<linearGradient id="g"><stop stop-color="#fff"/><stop offset="1" stop-color="#fafaf9"/></linearGradient><rect width="9" height="9" fill="url(#g)"/>'), 'dark', 'dark'],
    ['a gradient that takes its stops from another', svg('<linearGradient id="a"><stop stop-color="#000"/></linearGradient><linearGradient id="b" href="#a"/><rect width="9" height="9" fill="url(\'#b\')"/>'), 'light', 'light'],
    ['white strokes only', svg('<path fill="none" stroke="#ffffff" d="M0 0L9 9"/>'), 'dark', 'dark'],
    ['hidden and transparent black leave white', svg('<path fill="#fff" d="M0 0h9v9z"/><path display="none" d="M0 0h9v9z"/><path opacity="0" d="M0 0h9v9z"/><g style="display:none"><path d="M0 0h9v9z"/></g>'), 'dark', 'dark'],
    ['colours that show on both tiles', svg('<path fill="#287755" d="M0 0h9v9z"/><path fill="#f4a261" d="M0 0h9v9z"/>'), 'light', 'dark'],
    ['a pale drawing with a blue figure', svg(`${'<path fill="#c8d8fa" d="M0 0h9v9z"/>'.repeat(3)}<path fill="#2563eb" d="M0 0h9v9z"/>`), 'light', 'dark'],
    ['no paint at all', svg('<path fill="none" d="M0 0h9v9z"/>'), 'light', 'dark'],
    ['not an SVG', '<html><body>x</body></html>', 'light', 'dark'],
    ['not XML', '<svg', 'light', 'dark'],
  ])('%s: %s in the light theme, %s in the dark one', (_, text, light, dark) => {
    expect(preview_tile(text, 'light')).toBe(light);
    expect(preview_tile(text, 'dark')).toBe(dark);
  });

  it('follows currentColor to the colour in force', () => {
    const text = svg('<g color="#ffffff"><path fill="currentColor" d="M0 0h9v9z"/></g>', ' color="#000"');
    expect(ink_paints(text)).toEqual([{ rgb: [255, 255, 255], weight: 1 }]);
    expect(preview_tile(text, 'light')).toBe('dark');
  });

  it('reads colours as the drawing writes them', () => {
    expect(parse_colour('#FfF')).toEqual([255, 255, 255]);
    expect(parse_colour(' Black ')).toEqual([0, 0, 0]);
    expect(parse_colour('rgb(100%, 0%, 50%)')).toEqual([255, 0, 127.5]);
    expect(parse_colour('none')).toBeNull();
    expect(parse_colour('url(#a)')).toBeNull();
    // The numbers the thresholds are chosen by.
    expect(contrast([255, 255, 255], parse_colour(PREVIEW_TILES.light))).toBeCloseTo(1.09, 2);
    expect(contrast([0, 0, 0], parse_colour(PREVIEW_TILES.dark))).toBeCloseTo(1.155, 2);
  });
});
