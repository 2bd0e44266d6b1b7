import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { svg_data_url } from './data_url.js';
import { neutralize_css_urls, validate_import_svg } from './import_check.js';
import { apply_recolor, dominant_colors } from './recolor.js';
import { sanitize_svg } from './sanitize.js';
import {
  catalog_fields,
  import_series_state,
  import_target,
  imported_series_id,
  merge_imported_series,
  normalize_collection,
  series_hide_id,
} from './series.js';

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

// The same table as the store's own test of its cut.
const COLLECTION_NAMES = JSON.parse(
  readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../../../tests/store/collection_names.json'), 'utf8'),
);

describe('normalize_collection', () => {
  it.each(COLLECTION_NAMES.cases.map((row) => [row.label, row.name, row.collection]))('%s', (_, name, collection) =>
    expect(normalize_collection(name)).toBe(collection),
  );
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

describe('import_target', () => {
  const SHOWN = ['我的导入', 'My Imports'];
  const none = new Set();
  const new_series = (collection) => ({ id: imported_series_id(collection), collection });
  const DEFAULT = { id: 'imported', collection: '我的导入' };

  it.each([
    ['the default name', '我的导入', none, SHOWN, DEFAULT],
    ['its English name', 'My Imports', none, SHOWN, DEFAULT],
    ['its English name in white space', '\u3000My Imports\u0085', none, SHOWN, DEFAULT],
    ['blank', ' \t', none, SHOWN, DEFAULT],
    ['a series stored as "My Imports" keeps it', 'My Imports', new Set([imported_series_id('My Imports')]), SHOWN, new_series('My Imports')],
    ['another case is another name', 'my imports', none, SHOWN, new_series('my imports')],
    ['a new name', ' 品牌插画 ', none, SHOWN, new_series('品牌插画')],
    ['next line is trimmed', '\u0085名字\u0085', none, SHOWN, new_series('名字')],
    ['a byte order mark is kept', '\ufeff名字', none, SHOWN, new_series('\ufeff名字')],
    ['a renamed default goes by its name', '收件箱', none, ['收件箱', '收件箱'], DEFAULT],
    ['and "My Imports" is then a name of its own', 'My Imports', none, ['收件箱', '收件箱'], new_series('My Imports')],
    ['"我的导入" is the default whatever it is called', '我的导入', none, ['收件箱', '收件箱'], DEFAULT],
  ])('%s', (_, name, ids, shown, target) => expect(import_target(name, ids, shown)).toEqual(target));

  // The series that the page selects after an import is the one the merge
  // puts the stored records in, whatever the store's cut does to the name.
  it.each(['My Imports', '\u0085名字', '名字\u0085', '\ufeff名字', ' \ufeff ', `${'插'.repeat(39)}😀画画`, ''])(
    'the target of %j is the series its stored imports land in',
    (name) => {
      const target = import_target(name, none, SHOWN);
      // The store keeps normalize_collection of what it is sent.
      const stored = { id: 'imported/1', name: '1', title: 't', svg: '<svg/>', viewBox: '0 0 1 1', collection: normalize_collection(target.collection) };
      expect(merge_imported_series(null, [stored]).items[0].library).toBe(target.id);
    },
  );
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

describe('references are not colours', () => {
  // Each hex run below names an element; only fill="#abc" and the style's
  // fill are paint.
  it.each([
    ['url(#', '<path fill="url(#abc)"/><path fill="#abc"/>'],
    ["url('#", "<path fill=\"url('#abc')\"/><path fill=\"#abc\"/>"],
    ['url("#', '<path style=\'fill:url("#abc")\'/><path fill="#abc"/>'],
    ['href', '<use href="#abc"/><path fill="#abc"/>'],
    ['xlink:href', '<use xlink:href="#abc"/><path fill="#abc"/>'],
    ['id', '<linearGradient id="abc"/><clipPath id=\'#abc\'/><path fill="#abc"/>'],
    ['CSS id selector', '<style>#abc{fill:#abc} #def .a, #aaa { stroke:#abc }</style><path fill="#abc"/>'],
  ])('%s', (_, svg) => {
    expect(dominant_colors(svg)).toEqual(['#aabbcc']);
    const recoloured = apply_recolor(svg, { '#aabbcc': '#ff0000' });
    expect(recoloured.match(/#ff0000/g).length).toBe(svg.includes('<style>') ? 3 : 1);
    expect(recoloured.replaceAll('#ff0000', '#abc')).toBe(svg);
  });

  it('still finds colours in a data-id value and after a selector block', () => {
    expect(dominant_colors('<g data-id="#123"/><style>.a{fill:#456}</style>')).toEqual(['#112233', '#445566']);
  });

  it('recolours a large drawing in one pass', () => {
    const parts = Array.from({ length: 20000 }, (_, i) => `<path id="p${i}" fill="url(#g${i % 7})" stroke="#12${String(i % 10).repeat(4)}"/>`);
    const svg = `<svg>${parts.join('')}</svg>`;
    expect(dominant_colors(svg)).toHaveLength(6);
    expect(apply_recolor(svg, { '#120000': '#ffffff' })).toContain('stroke="#ffffff"');
  });
});

describe('catalog records', () => {
  it('hands the screens only the fields they use', () => {
    const read = new Set();
    const watch = (object, prefix) =>
      new Proxy(object, {
        get(target, key) {
          if (typeof key === 'string') read.add(`${prefix}.${key}`);
          return target[key];
        },
      });
    const pack = { id: 'p', name: 'P', author: 'A', style: 's', url: 'u', license: 'MIT', licenseUrl: 'l', licenseNote: 'n', count: 1 };
    const entry = { id: 'p/a', library: 'p', name: 'a', title: '甲', enTitle: 'A', file: 'illustrations/p/a.svg', source: 's', tags: ['t'], viewBox: '0 0 1 1', sha256: 'x' };
    const out = catalog_fields(watch({ version: 1, libraries: [watch(pack, 'pack')], items: [watch(entry, 'item')] }, 'file'));
    expect(out).toEqual({
      libraries: [{ id: 'p', name: 'P', license: 'MIT', count: 1 }],
      items: [{ id: 'p/a', library: 'p', name: 'a', title: '甲', enTitle: 'A', file: 'illustrations/p/a.svg', tags: ['t'] }],
    });
    expect([...read].filter((key) => !key.startsWith('file.')).sort()).toEqual(
      ['pack.count', 'pack.id', 'pack.license', 'pack.name', 'item.enTitle', 'item.file', 'item.id', 'item.library', 'item.name', 'item.tags', 'item.title'].sort(),
    );
    expect(catalog_fields({})).toEqual({ libraries: [], items: [] });
  });

  it('keeps a removed series under its hide id', () => {
    expect(series_hide_id('imported-e40c292cf89c')).toBe('library/imported-e40c292cf89c');
  });
});

describe('import_series_state', () => {
  const brand = imported_series_id('品牌');
  // hidden: what hidden_illustrations answers (hidden and purged ids); trashed:
  // the hidden ids the trash lists.
  it.each([
    ['a series never removed', brand, [], [], 'shown'],
    ['another series in the trash', brand, ['library/imported-e40c292cf89c'], ['library/imported-e40c292cf89c'], 'shown'],
    ['a single hidden illustration of another pack', brand, ['flowbite/scene-1'], ['flowbite/scene-1'], 'shown'],
    ['a series in the trash', brand, [`library/${brand}`, 'flowbite/scene-1'], ['flowbite/scene-1', `library/${brand}`], 'trashed'],
    ['a series deleted for good', brand, [`library/${brand}`], [], 'purged'],
    ['the default series, shown', 'imported', ['library/gitlab'], ['library/gitlab'], 'shown'],
    ['the default series, in the trash', 'imported', ['library/imported'], ['library/imported'], 'trashed'],
    ['the default series, deleted for good', 'imported', ['library/imported'], [], 'purged'],
    ['a series id only as a prefix of a hidden one', 'imported', ['library/imported-e40c292cf89c'], [], 'shown'],
    ['lists that failed to arrive', brand, undefined, undefined, 'shown'],
  ])('%s', (_, id, hidden, trashed, state) => expect(import_series_state(id, hidden, trashed)).toBe(state));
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
      '<linearGradient id="h" xlink:href="https://e.example/g.svg#x"/><rect fill="url(https://e.example/d)" stroke="url(#h)" width="1" height="1"/>' +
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
    expect(result.svg).toContain('<linearGradient id="h"/>');
    expect(result.svg).toContain('fill="none" stroke="url(#h)"');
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
