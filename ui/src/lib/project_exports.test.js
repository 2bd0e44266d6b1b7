import { describe, expect, it } from 'vitest';
import {
  bundle_component_namer,
  file_component_name,
  file_namer,
  icon_asset_key,
  icon_prefix_of_key,
  illustration_asset_key,
  sprite_file,
  sprite_id_namer,
  sprite_symbol,
} from './project_exports.js';

const names = (namer, titles) => {
  const next = namer();
  return titles.map((title) => next(title));
};

describe('naming rules of a project export', () => {
  it.each([
    ['case-blind uniqueness', ['Arrow', 'arrow'], ['Arrow', 'arrow-2']],
    ['blank and dash give one base', ['arrow right', 'arrow-right'], ['arrow-right', 'arrow-right-2']],
    ['symbols only', ['★ ☆ !!', '***'], ['asset', 'asset-2']],
    ['letters and digits of any script', ['首页 图标', 'Ünïcödé_2'], ['首页-图标', 'Ünïcödé_2']],
    ['never a path', ['..', '.', 'a/b', '../../etc/passwd', '/', 'CON', 'con'], ['asset', 'asset-2', 'a-b', 'etc-passwd', 'asset-3', 'CON', 'con-2']],
    ['a suffixed name is taken as well', ['a', 'a-2', 'a'], ['a', 'a-2', 'a-3']],
  ])('file bases: %s', (_, titles, expected) => {
    expect(names(file_namer, titles)).toEqual(expected);
  });

  it('cuts a long base at a character boundary, leaving room for a suffix and an extension', () => {
    const [first, second] = names(file_namer, ['图'.repeat(400), '图'.repeat(401)]);
    expect(first).toBe('图'.repeat(66));
    expect(second).toBe(`${'图'.repeat(66)}-2`);
    expect(new TextEncoder().encode(`${second}.svg`).length).toBeLessThanOrEqual(255);
  });

  it.each([
    ['exact comparison', ['Arrow', 'arrow'], ['icon-arrow', 'icon-arrow-2']],
    ['ASCII only', ['arrow right', '首页', '★'], ['icon-arrow-right', 'icon-icon', 'icon-icon-2']],
    ['underscore and dash stay', ['_a--b_'], ['icon-_a--b_']],
  ])('sprite ids: %s', (_, titles, expected) => {
    expect(names(sprite_id_namer, titles)).toEqual(expected);
  });

  it.each([
    ['2fa', 'Icon2fa', 'Icon2fa'],
    ['home', 'IconHome', 'Home'],
    ['arrow-right', 'IconArrowRight', 'ArrowRight'],
    ['Arrow_up 2', 'IconArrowUp2', 'ArrowUp2'],
    ['首页', 'IconCustom', 'CustomIcon'],
    ['★★', 'IconCustom', 'Asset'],
  ])('component names of %j: icons.tsx %s, a .tsx file %s', (title, in_bundle, in_file) => {
    expect(names(bundle_component_namer, [title])).toEqual([in_bundle]);
    expect(file_component_name(file_namer()(title))).toBe(in_file);
  });

  it('numbers taken component names without a dash', () => {
    expect(names(bundle_component_namer, ['home', 'Home', 'home', '首页', '★'])).toEqual(['IconHome', 'IconHome2', 'IconHome3', 'IconCustom', 'IconCustom2']);
  });
});

describe('asset keys', () => {
  it.each([
    ['icon:lucide/house', 'lucide'],
    ['icon:custom-a1b2/arrow/left', 'custom-a1b2'],
    ['icon:/x', null],
    ['illustration:undraw/reading', null],
    [illustration_asset_key('imported/ab'), null],
  ])('the set of %s is %s', (key, prefix) => {
    expect(icon_prefix_of_key(key)).toBe(prefix);
  });

  it('builds the two kinds of key', () => {
    expect(icon_asset_key('tabler', 'home')).toBe('icon:tabler/home');
    expect(illustration_asset_key('undraw/reading')).toBe('illustration:undraw/reading');
  });
});

describe('sprite symbols', () => {
  const SVG = 'http://www.w3.org/2000/svg';
  it('keeps a namespace the content uses, escapes the viewBox and refuses what is not SVG', () => {
    const text = `<svg xmlns="${SVG}" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 &quot;10">
      <defs><path id="p" d="M0 0h10"/></defs><use xlink:href="#p"/>
    </svg>`;
    const symbol = sprite_symbol('icon-a', text);
    expect(symbol.startsWith('  <symbol id="icon-a" viewBox="0 0 10 &quot;10">\n    <defs>')).toBe(true);
    const doc = new DOMParser().parseFromString(sprite_file([symbol, sprite_symbol('icon-b', `<svg xmlns="${SVG}"/>`)]), 'image/svg+xml');
    expect(doc.getElementsByTagName('parsererror')).toHaveLength(0);
    const use = doc.querySelector('use');
    expect(use.getAttributeNS('http://www.w3.org/1999/xlink', 'href')).toBe('#p');
    expect(doc.querySelectorAll('symbol')[1].getAttribute('viewBox')).toBe('0 0 24 24');
    expect(sprite_symbol('icon-c', '<html/>')).toBeNull();
    expect(sprite_symbol('icon-c', 'not xml')).toBeNull();
  });
});
