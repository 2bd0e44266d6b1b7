import { describe, expect, it } from 'vitest';
import { svg_data_url } from './data_url.js';
import { neutralize_css_urls, validate_import_svg } from './import_check.js';
import { apply_recolor, dominant_colors } from './recolor.js';
import { sanitize_svg } from './sanitize.js';
import { imported_series_id, merge_imported_series } from './series.js';

const svg_file = (text, name = 'drawing.svg') => new File([text], name, { type: 'image/svg+xml' });
const parses_as_xml = (text) =>
  new DOMParser().parseFromString(text, 'image/svg+xml').getElementsByTagName('parsererror').length === 0;

describe('imported_series_id', () => {
  it.each([
    ['我的导入', 'imported'],
    ['  我的导入 ', 'imported'],
    ['', 'imported'],
    [undefined, 'imported'],
    ['a', 'imported-e40c292cf89c'],
    // second hash 0x04d12077 is written without its leading zero
    ['al', 'imported-3f24efc04d12'],
    ['品牌插画', 'imported-3db18757f017'],
    [' 品牌插画\u3000', 'imported-3db18757f017'],
  ])('%j → %s', (name, id) => expect(imported_series_id(name)).toBe(id));
});

describe('merge_imported_series', () => {
  const catalog = {
    version: 1,
    libraries: [{ id: 'gitlab', name: 'GitLab', count: 1 }],
    items: [{ id: 'gitlab/empty', library: 'gitlab', name: 'empty', title: '空' }],
  };
  const record = (id, title, collection) => ({ id, name: id, title, svg: '<svg/>', viewBox: '0 0 1 1', collection });

  it('groups by collection in first-seen order and keeps the native order of items', () => {
    const merged = merge_imported_series(catalog, [
      record('imported/1', 'one', ' 品牌插画 '),
      record('imported/2', 'two', ''),
      record('imported/3', 'three', '品牌插画'),
    ]);
    expect(merged.libraries.map((l) => [l.id, l.name, l.count])).toEqual([
      ['gitlab', 'GitLab', 1],
      ['imported-3db18757f017', '品牌插画', 2],
      ['imported', '我的导入', 1],
    ]);
    expect(merged.libraries[1].license).toBe('沿用原文件授权');
    expect(merged.items.map((i) => [i.id, i.library, i.source, i.file])).toEqual([
      ['imported/1', 'imported-3db18757f017', '品牌插画', ''],
      ['imported/2', 'imported', '我的导入', ''],
      ['imported/3', 'imported-3db18757f017', '品牌插画', ''],
      ['gitlab/empty', 'gitlab', undefined, undefined],
    ]);
    expect(merged.items[0].tags).toEqual(['导入', '自选插画', '品牌插画', 'one']);
  });

  it('adds an empty default series, and merging twice changes nothing', () => {
    const once = merge_imported_series(catalog, [record('imported/1', 'one', 'x')]);
    expect(once.libraries.map((l) => [l.id, l.count])).toEqual([
      ['gitlab', 1],
      [imported_series_id('x'), 1],
      ['imported', 0],
    ]);
    expect(merge_imported_series(once, [record('imported/1', 'one', 'x')])).toEqual(once);
  });
});

describe('illustration colours', () => {
  it('orders by use, white last', () => {
    const text = '#FFF #fff #FFF #ffF #FFF #333 fill="#123456"';
    expect(dominant_colors(text)).toEqual(['#333333', '#123456', '#ffffff']);
    expect(dominant_colors('#FFF'.repeat(5) + ' #333')).toEqual(['#333333', '#ffffff']);
  });

  it('keeps six, and white is not among them with six others', () => {
    const others = ['#111111', '#222222', '#333333', '#444444', '#555555', '#666666', '#777777'];
    const text = `#fff #fff #fff #fff ${others.join(' ')}`;
    expect(dominant_colors(text)).toEqual(others.slice(0, 6));
  });

  it('ignores hex runs that are not colours', () => {
    expect(dominant_colors('#1234 #12345 #1234567 #abc')).toEqual(['#aabbcc']);
  });

  it('recolours by normalised form and leaves the rest as written', () => {
    expect(apply_recolor('<a fill="#ABC" stroke="#aabbcc" x="#FFF"/>', { '#aabbcc': '#ff0000' })).toBe(
      '<a fill="#ff0000" stroke="#ff0000" x="#FFF"/>',
    );
    expect(apply_recolor('#ABC', {})).toBe('#ABC');
  });
});

describe('neutralize_css_urls', () => {
  it.each([
    ['fill:url(#g)', 'fill:url(#g)'],
    ["fill:URL( '#g' )", "fill:URL( '#g' )"],
    ['fill:url("#g")', 'fill:url("#g")'],
    ['background:url(https://example.com/x.png)', 'background:none'],
    ['a:url(data:image/png;base64,AA) b:url(#k)', 'a:none b:url(#k)'],
  ])('%s → %s', (input, output) => expect(neutralize_css_urls(input)).toBe(output));
});

describe('sanitize_svg', () => {
  it('writes XML that parses again: NBSP and "<" inside attribute values', () => {
    const out = sanitize_svg('<svg xmlns="http://www.w3.org/2000/svg"><text data-x="a<b">a\u00a0b</text></svg>');
    expect(out).not.toContain('&nbsp;');
    expect(out).toContain('\u00a0');
    expect(parses_as_xml(out)).toBe(true);
  });

  it.each([
    ['href="#a"', true],
    ['xlink:href="#a"', true],
    ['href="https://example.com/s.svg#a"', false],
    ['xlink:href="https://example.com/s.svg#a"', false],
    ['href="#a" xlink:href="https://example.com/s.svg#a"', false],
    ['', false],
  ])('<use %s> kept: %s', (attribute, kept) => {
    const out = sanitize_svg(
      '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink">' +
        `<defs><path id="a" d="M0 0h4"/></defs><use ${attribute}/></svg>`,
    );
    expect(out.includes('<use')).toBe(kept);
    expect(parses_as_xml(out)).toBe(true);
  });

  it('drops scripts and handlers', () => {
    const out = sanitize_svg('<svg xmlns="http://www.w3.org/2000/svg" onload="x()"><script>x()</script><path d="M0 0"/></svg>');
    expect(out).not.toMatch(/script|onload/);
    expect(out).toContain('<path');
  });
});

describe('validate_import_svg', () => {
  it('cleans, names by digest and keeps fragment references', async () => {
    const text =
      '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 10 10" onload="x()">' +
      '<style>@import url(https://e.example/a.css); .a{fill:url(#g)} .b{background:url(https://e.example/b.png)}</style>' +
      '<linearGradient id="g"/><path id="p" onclick="y()" style="fill:url(#g);stroke:url(https://e.example/c)" d="M0 0h1"/>' +
      '<use href="#p"/><use xlink:href="https://e.example/s.svg#p"/><a href="https://e.example"><path d="M1 1h1"/></a>' +
      '</svg>';
    const result = await validate_import_svg(svg_file(text, 'Brand Logo.SVG'));
    expect(result.title).toBe('Brand Logo');
    expect(result.viewBox).toBe('0 0 10 10');
    expect(result.id).toBe(`imported/${result.name}`);
    expect(result.name).toMatch(/^[0-9a-f]{64}$/);
    expect(result.svg).not.toMatch(/onload|onclick|@import|https:|<a[ >]/);
    expect(result.svg).toContain('fill:url(#g)');
    expect(result.svg).toContain('stroke:none');
    expect(result.svg).toContain('<use href="#p"/>');
    expect(parses_as_xml(result.svg)).toBe(true);
    // identical content, identical id
    expect((await validate_import_svg(svg_file(text, 'again.svg'))).id).toBe(result.id);
  });

  it('imports a file with a no-break space', async () => {
    const result = await validate_import_svg(
      svg_file('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 4 4"><text>a\u00a0b</text></svg>'),
    );
    expect(result.svg).toContain('a\u00a0b');
  });

  it.each([
    ['width="120px" height="80"', '0 0 120 80'],
    ['width="12.5" height="8px" viewBox="0 0 0 10"', '0 0 12.5 8'],
    ['viewBox="0,0,16,16"', '0,0,16,16'],
  ])('size from %s → %s', async (attributes, view_box) => {
    const result = await validate_import_svg(
      svg_file(`<svg xmlns="http://www.w3.org/2000/svg" ${attributes}><rect width="1" height="1"/></svg>`),
    );
    expect(result.viewBox).toBe(view_box);
    expect(result.svg).toContain(`viewBox="${view_box}"`);
  });

  it.each([
    ['a.png', '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"><path d="M0 0"/></svg>', '只支持 SVG 文件'],
    ['a.svg', '<svg xmlns="http://www.w3.org/2000/svg"', '不是有效的 SVG'],
    ['a.svg', '<svg viewBox="0 0 1 1"><path d="M0 0"/></svg>', '不是有效的 SVG'],
    ['a.svg', '<html xmlns="http://www.w3.org/1999/xhtml"/>', '不是有效的 SVG'],
    ['a.svg', '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"><image href="x.png"/></svg>', '含位图，请选择纯矢量 SVG'],
    ['a.svg', '<svg xmlns="http://www.w3.org/2000/svg" width="2em" height="10"><path d="M0 0"/></svg>', '缺少有效 viewBox 或宽高'],
    ...['+1', '1e2', '2em', ''].map((w) => [
      'a.svg', `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="10"><path d="M0 0"/></svg>`, '缺少有效 viewBox 或宽高',
    ]),
    ['a.svg', '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1"><g/></svg>', '没有可导入的矢量内容'],
  ])('%s %s → %s', async (name, text, message) => {
    await expect(validate_import_svg(svg_file(text, name))).rejects.toThrow(message);
  });

  it('refuses a file over 5 MB before reading it', async () => {
    const big = { name: 'big.svg', size: 5 * 1024 * 1024 + 1, text: () => Promise.reject(new Error('read')) };
    await expect(validate_import_svg(big)).rejects.toThrow('单个 SVG 不能超过 5 MB');
  });
});

describe('svg_data_url', () => {
  it('URL-encodes the text after the fixed prefix', () => {
    expect(svg_data_url('<svg a="#1"/>')).toBe('data:image/svg+xml;charset=utf-8,%3Csvg%20a%3D%22%231%22%2F%3E');
  });
});
