import { describe, expect, it } from 'vitest';
import { normalize_hex, parse_hex_entry } from './color.js';
import { order_items, reorder_keys } from './drag_order.js';
import { batch_file_names, export_formats_for, path_in_folder } from './icon_exports.js';
import { columns_for_width, GAP, icon_page_size, icon_pager_pages, reanchor_page } from './pagers.js';

describe('icon_pager_pages', () => {
  it.each([
    [1, 1, [1]],
    [1, 20, [1, 2, 3, 4, 5, GAP, 20]],
    [4, 10, [1, 2, 3, 4, 5, GAP, 10]],
    [5, 7, [1, 2, 3, 4, 5, 6, 7]],
    [6, 20, [1, 2, 3, 4, 5, 6, 7, GAP, 20]],
    [9, 10, [1, 2, 3, GAP, 8, 9, 10]],
    [10, 20, [1, 2, 3, GAP, 9, 10, 11, GAP, 20]],
    [20, 20, [1, 2, 3, GAP, 19, 20]],
    [2, 3, [1, 2, 3]],
    // a hole of one number is filled: 3 … 5 shows 4
    [6, 7, [1, 2, 3, 4, 5, 6, 7]],
  ])('(%i, %i)', (c, n, pages) => expect(icon_pager_pages(c, n)).toEqual(pages));
});

describe('grid geometry', () => {
  it.each([
    [2, 480],
    [3, 480],
    [4, 480],
    [5, 480],
    [6, 480],
    [7, 483],
    [8, 480],
    [9, 486],
    [10, 480],
  ])('%i columns hold pages of %i', (columns, size) => expect(icon_page_size(columns)).toBe(size));

  it.each([
    // page 3 of 480 (first icon 1440) → page 2 of 483 (966 … 1448)
    [3, 480, 483, 0, 2],
    [0, 480, 483, 0, 0],
    // the selected icon (index 479 on page 1: icon 959) stays shown
    [1, 480, 486, 479, 1],
    [1, 486, 480, 485, 2],
    [22, 480, 486, 100, 21],
  ])('page %i of %i becomes page %i of %i with the anchor at %i', (page, old_size, new_size, index, expected) =>
    expect(reanchor_page(page, old_size, new_size, index)).toBe(expected),
  );

  it.each([
    [119, 7, 7],
    [0, 7, 7],
    [Number.NaN, 7, 7],
    [120, 7, 2],
    [150, 10, 2],
    [96 * 7, 10, 7],
    [96 * 7 - 1, 10, 6],
    [2000, 2, 10],
  ])('width %s (now %i columns) gives %i columns', (width, current, columns) =>
    expect(columns_for_width(width, current)).toBe(columns),
  );
});

describe('saved order of a list', () => {
  const items = ['a', 'b', 'c', 'd'].map((key) => ({ key }));
  const keys = (list) => list.map((item) => item.key);

  it.each([
    [[], ['a', 'b', 'c', 'd']],
    [['c', 'a'], ['c', 'a', 'b', 'd']],
    [['d', 'gone', 'b'], ['d', 'b', 'a', 'c']],
    [['gone'], ['a', 'b', 'c', 'd']],
  ])('saved %j shows %j', (saved, expected) => expect(keys(order_items(items, saved, (item) => item.key))).toEqual(expected));

  it('returns the items as given without a saved order', () => {
    expect(order_items(items, [], (item) => item.key)).toBe(items);
  });

  it.each([
    [['a', 'b', 'c', 'd'], 'd', 'a', true, ['d', 'a', 'b', 'c']],
    [['a', 'b', 'c', 'd'], 'a', 'c', false, ['b', 'c', 'a', 'd']],
    [['a', 'b', 'c', 'd'], 'a', 'd', false, ['b', 'c', 'd', 'a']],
    [['a', 'b'], 'b', 'a', false, ['a', 'b']],
  ])('%j: %s dropped on %s (before %s)', (shown, dragged, target, before, expected) =>
    expect(reorder_keys(shown, dragged, target, before)).toEqual(expected),
  );
});

describe('batch export names', () => {
  const icon = (library, name) => ({ library, name });

  it('replaces runs of other characters and numbers repeated names', () => {
    const icons = [icon('x', 'a/b'), icon('x', 'a-b'), icon('x', 'A b'), icon('x', 'a..b'), icon('x', 'a-b-2')];
    expect(batch_file_names(icons, 'svg')).toEqual(['x-a-b.svg', 'x-a-b-2.svg', 'x-A-b-3.svg', 'x-a-b-4.svg', 'x-a-b-2-2.svg']);
  });

  it('keeps letters and digits of every script', () => {
    const icons = [icon('custom-品牌', '首页 图标'), icon('custom-x', 'Ελλάδα_١٢٣'), icon('custom-x', '🏠 home')];
    expect(batch_file_names(icons, 'png')).toEqual(['custom-品牌-首页-图标.png', 'custom-x-Ελλάδα_١٢٣.png', 'custom-x--home.png']);
  });

  it('puts each file directly inside the picked folder', () => {
    expect(path_in_folder('/home/u/out/', 'x-a.svg')).toBe('/home/u/out/x-a.svg');
    expect(path_in_folder('/home/u/out', 'x-a.svg')).toBe('/home/u/out/x-a.svg');
    expect(path_in_folder('/', 'x-a.svg')).toBe('/x-a.svg');
  });
});

describe('export formats and colours', () => {
  it.each([
    ['uil', ['svg', 'png', 'ico']],
    ['eva', ['svg', 'png']],
    ['ic', ['svg', 'png']],
    ['mingcute', ['svg', 'png']],
    ['tabler', ['svg', 'png']],
    ['lucide', ['svg']],
    ['custom-abc', ['svg']],
  ])('%s offers %j', (prefix, formats) => expect(export_formats_for(prefix)).toEqual(formats));

  it.each([
    ['#AABBCC', '#aabbcc'],
    ['  #abc ', '#aabbcc'],
    ['#12aB9f', '#12ab9f'],
    ['abc', null],
    ['#abcd', null],
    ['#12345', null],
    ['#ggg', null],
    ['', null],
    [null, null],
  ])('normalize_hex(%j) → %j', (text, hex) => expect(normalize_hex(text)).toBe(hex));

  it.each([
    ['ABC', '#aabbcc'],
    ['#abc', '#aabbcc'],
    [' 12AB9F ', '#12ab9f'],
    ['##abc', null],
    ['#12345', null],
    ['red', null],
  ])('HEX entry %j → %j', (text, hex) => expect(parse_hex_entry(text)).toBe(hex));
});
