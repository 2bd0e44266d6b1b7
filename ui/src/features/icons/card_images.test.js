import { describe, expect, it } from 'vitest';
import { svg_data_url } from '../../lib/svg/data_url.js';
import { icon_svg_text } from '../../lib/svg/icon_svg.js';
import { row_sprite_text } from '../../lib/svg/sprite.js';
import { row_images } from './card_images.js';

const icon = (id, body, width = 24, height = 24) => ({ id, body, width, height });
const PLAIN = '<path fill="currentColor" d="M3 13h8V3H3z"/>';
const GROUP = '<g fill="none" stroke="currentColor"><circle cx="12" cy="12" r="3"/></g>';
const REFERENCE = '<path fill="url(#g)" d="M0 0"/>';

describe('card images', () => {
  it('gives the cards of a row one image, and the others their own, in card order', () => {
    const plain = PLAIN;
    const row = [icon(10, plain), icon(11, REFERENCE), icon(12, plain), icon(13, GROUP)];
    const images = row_images(row, '#333', 32);
    expect(images.map((image) => image.x)).toEqual([0, null, 32, 64]);
    expect(images[0].url).toBe(images[2].url);
    expect(images[3].url).toBe(images[0].url);
    expect(images[0].url).toBe(svg_data_url(row_sprite_text([row[0], row[2], row[3]], '#333', 32)));
    expect(images[1].url).toBe(svg_data_url(icon_svg_text(row[1], '#333', 32)));

    // One icon that could share has nothing to share with.
    expect(row_images([icon(10, plain), icon(11, REFERENCE)], '#333', 32)).toEqual([
      { url: svg_data_url(icon_svg_text(row[0], '#333', 32)), x: null },
      { url: svg_data_url(icon_svg_text(row[1], '#333', 32)), x: null },
    ]);

    // Remembered, but never past a change of artwork under the same ids.
    expect(row_images(row, '#333', 32)[0].url).toBe(images[0].url);
    const changed = [row[0], row[1], icon(12, '<path d="M9 9"/>'), row[3]];
    expect(row_images(changed, '#333', 32)[0].url).toBe(svg_data_url(row_sprite_text([changed[0], changed[2], changed[3]], '#333', 32)));
    expect(row_images(row, '#444', 32)[0].url).toContain(encodeURIComponent('fill="#444"'));
  });
});
