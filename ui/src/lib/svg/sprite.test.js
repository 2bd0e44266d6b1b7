import { describe, expect, it } from 'vitest';
import { icon_svg_text } from './icon_svg.js';
import { row_sprite_text, shares_an_image } from './sprite.js';

const SHARING = [
  ['a filled path', '<path fill="currentColor" d="M3 13h8V3H3zm0 8h8v-6H3z"/>'],
  ['a stroked group with text between the tags', '<g fill="none" stroke="currentColor" stroke-width="2">\n  <path d="M4 12h16"/>\n  <circle cx="12" cy="12" r="3"/></g>'],
  ['single quotes, every plain shape', "<rect width='4' height='4'/><ellipse rx='1' ry='2'/><line x2='3'/><polyline points='0 0 1 1'/><polygon points='0 0 1 1 1 0'/>"],
  ['the five predefined entities and an id nothing can reach', '<path id="a" d="M0 0" data-x="&amp;&lt;&gt;&quot;&apos;"/>'],
  ['an empty body', ''],
];

const OWN_IMAGE = [
  ['a reference', '<path fill="url(#g)" d="M0 0"/>'],
  ['a reference in a style', '<path style="fill: URL( #g )" d="M0 0"/>'],
  ['a style sheet', '<style>.a{fill:red}</style><path class="a" d="M0 0"/>'],
  ['a use', '<use href="#a"/>'],
  ['an animation', '<circle r="2"><animate attributeName="r" values="1;2" dur="1s"/></circle>'],
  ['a nested svg', '<svg><path d="M0 0"/></svg>'],
  ['a closing svg that would end the shared image', '</svg><rect width="999" height="999"/>'],
  ['a misnested close', '<g><path d="M0 0"></g></path>'],
  ['an unclosed group', '<g><path d="M0 0"/>'],
  ['a stray close', '<path d="M0 0"/></g>'],
  ['a repeated attribute', '<path d="M0 0" d="M1 1"/>'],
  ['a prefixed name', '<path xlink:title="x" d="M0 0"/>'],
  ['an entity XML does not define', '<path d="M0&nbsp;0"/>'],
  ['a bare ampersand', '<path data-x="a & b" d="M0 0"/>'],
  ['a "<" inside a value', '<path data-x="a<b" d="M0 0"/>'],
  ['an unquoted value', '<path fill=red d="M0 0"/>'],
  ['a comment', '<!-- hi --><path d="M0 0"/>'],
  ['a CDATA section', '<![CDATA[x]]><path d="M0 0"/>'],
  ['"]]>" in text', '<g>]]></g>'],
  ['a control character', '<path d="M0\u00010"/>'],
  ['a lone surrogate', '<path data-x="\uD800" d="M0 0"/>'],
  ['no text at all', undefined],
];

const parse = (text) => new DOMParser().parseFromString(text, 'image/svg+xml');
const parses = (text) => parse(text).getElementsByTagName('parsererror').length === 0;
const icon = (id, body, width = 24, height = 24) => ({ id, body, width, height });

describe('shared card images', () => {
  it.each(SHARING)('%s shares an image, and parses inside one', (_, body) => {
    expect(shares_an_image(body)).toBe(true);
    expect(parses(row_sprite_text([icon(1, body), icon(2, body)], '#111', 32))).toBe(true);
  });

  it.each(OWN_IMAGE)('%s keeps an image of its own', (_, body) => {
    expect(shares_an_image(body)).toBe(false);
  });

  it('puts each icon, drawn as on its own card, at its offset in one image', () => {
    const icons = [icon(1, SHARING[0][1]), icon(2, SHARING[1][1], 16, 24), icon(3, SHARING[2][1])];
    const text = row_sprite_text(icons, '#222', 32);
    const root = parse(text).documentElement;
    expect([root.getAttribute('width'), root.getAttribute('height')]).toEqual(['96', '32']);
    const members = [...root.children];
    expect(members.map((m) => m.getAttribute('x'))).toEqual(['0', '32', '64']);
    members.forEach((member, k) => {
      member.removeAttribute('x');
      expect(new XMLSerializer().serializeToString(member)).toBe(new XMLSerializer().serializeToString(parse(icon_svg_text(icons[k], '#222', 32)).documentElement));
    });
  });
});
