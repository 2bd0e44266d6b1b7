import { describe, expect, it } from 'vitest';
import { illustration_scenes } from '../../lib/svg/series.js';
import {
  columns_from_template,
  empty_state,
  export_base,
  filter_illustrations,
  illustration_page_size,
  import_failures_banner,
  import_notice,
  import_target_chips,
  menu_position,
  query_tokens,
  reanchor_illustration_page,
  removal_label,
  renamed,
  search_text,
  shown_tags,
  within_batch_limits,
} from './illustrations_logic.js';

const item = (id, fields = {}) => {
  const [library, name] = id.split('/');
  return { id, library, name, title: name, enTitle: '', file: `illustrations/${id}.svg`, tags: [], ...fields };
};

describe('filter', () => {
  const catalog_names = { pack: 'Mega Doodles', kemrit: '旅行明信片', imported: '我的导入' };
  const items = [
    item('pack/coffee', { title: '喝咖啡', enTitle: 'Morning Coffee', tags: ['Mega Doodles', '插画'] }),
    item('pack/reader', { title: '读书', enTitle: 'Reader', tags: ['阅读', '人物'] }),
    item('kemrit/tokyo', { title: '东京', enTitle: 'Tokyo', tags: ['明信片'] }),
    item('imported/abc', { title: 'Ｌｏｇｏ　草图', tags: ['导入'] }),
    item('pack/shop', { title: '商店', enTitle: 'Store front', tags: ['购物支付'] }),
  ];
  const texts = (i) => search_text(i, catalog_names[i.library]);
  const run = (filter) =>
    filter_illustrations(items, { series: null, favorites_only: false, favorites: new Set(), scene: null, tokens: [], ...filter }, texts).map(
      (i) => i.id,
    );

  it.each([
    ['Coffee in any case', 'COFFEE', ['pack/coffee']],
    ['two words need both', 'reader 人物', ['pack/reader']],
    ['two words, one missing', 'reader 咖啡', []],
    ['the catalog name of the series', '旅行明信片', ['kemrit/tokyo']],
    ['full-width text after NFKC', 'ｌｏｇｏ', ['imported/abc']],
    ['an ideographic space in the item', 'logo 草图', ['imported/abc']],
    ['an ideographic space in the query', 'mega\u3000reader', ['pack/reader']],
    ['blank query', '   ', items.map((i) => i.id)],
  ])('%s: %s', (_, query, expected) => {
    expect(run({ tokens: query_tokens(query) })).toEqual(expected);
  });

  it('matches the catalog name, never the user rename', () => {
    // A renamed series is still found by its catalog name and not by its new one,
    // since the rename never reaches the search text.
    expect(run({ tokens: query_tokens('旅行明信片') })).toEqual(['kemrit/tokyo']);
    expect(run({ tokens: query_tokens('my trip') })).toEqual([]);
  });

  it('combines series, favourites and scene with the query', () => {
    expect(run({ series: 'pack' })).toEqual(['pack/coffee', 'pack/reader', 'pack/shop']);
    expect(run({ favorites_only: true, favorites: new Set(['pack/reader', 'kemrit/tokyo']) })).toEqual(['pack/reader', 'kemrit/tokyo']);
    const scene = (name) => illustration_scenes.find((s) => s.name === name).expression;
    expect(run({ scene: scene('办公学习') })).toEqual(['pack/reader']);
    expect(run({ scene: scene('购物支付'), series: 'pack' })).toEqual(['pack/shop']);
    expect(run({ scene: scene('购物支付'), tokens: query_tokens('coffee') })).toEqual([]);
  });
});

describe('scenes', () => {
  it.each([
    ['缺省页', 'Empty inbox', true],
    ['缺省页', 'NO-RESULTS found', true],
    ['缺省页', '页面不存在', true],
    ['办公学习', 'A Book club', true],
    ['购物支付', 'WALLET', true],
    ['旅行出行', 'Scooter ride', true],
    ['旅行出行', '咖啡', false],
  ])('%s finds %s: %s', (scene, text, found) => {
    expect(illustration_scenes.find((s) => s.name === scene).expression.test(text)).toBe(found);
  });

  it('are the four chips in their order', () => {
    expect(illustration_scenes.map((s) => s.name)).toEqual(['缺省页', '办公学习', '购物支付', '旅行出行']);
  });
});

describe('pages', () => {
  it.each([
    [1, 96],
    [2, 96],
    [3, 96],
    [4, 96],
    [5, 95],
    [6, 96],
    [7, 91],
    [8, 96],
    [9, 90],
    [10, 90],
    [11, 88],
    [12, 96],
  ])('%i columns hold %i a page', (columns, size) => expect(illustration_page_size(columns)).toBe(size));

  it.each([
    ['8 → 7 columns on page 5 with the item at 570 selected', { page: 5, old_size: 96, new_size: 91, selected_index: 570, count: 571 }, 6],
    ['8 → 7 columns on page 5 without a selection', { page: 5, old_size: 96, new_size: 91, selected_index: -1, count: 571 }, 5],
    ['a selection on another page counts as none', { page: 5, old_size: 96, new_size: 91, selected_index: 3, count: 571 }, 5],
    ['never past the last page', { page: 4, old_size: 96, new_size: 192, selected_index: -1, count: 471 }, 2],
    ['7 → 8 columns', { page: 6, old_size: 91, new_size: 96, selected_index: 570, count: 571 }, 5],
  ])('%s', (_, input, expected) => expect(reanchor_illustration_page(input)).toBe(expected));

  it.each([
    ['180px 180px 180px 180px', 2, 4],
    ['150.5px 150.5px', 7, 2],
    ['none', 5, 5],
    ['', 5, 5],
    ['200px', 3, 1],
  ])('template %j with %i columns → %i', (template, current, expected) => expect(columns_from_template(template, current)).toBe(expected));
});

describe('import summary', () => {
  it.each([
    [{ added: 1, passed: 1, failed: 0, name: '我的导入' }, '已导入 1 幅到「我的导入」'],
    [{ added: 0, passed: 1, failed: 0, name: '我的导入' }, '已导入 0 幅到「我的导入」，跳过 1 幅重复文件'],
    [{ added: 1, passed: 2, failed: 1, name: '我的导入' }, '已导入 1 幅到「我的导入」，跳过 1 幅重复文件，1 个文件未导入'],
    [{ added: 3, passed: 3, failed: 2, name: '品牌插画' }, '已导入 3 幅到「品牌插画」，2 个文件未导入'],
  ])('%j → %s', (input, text) => expect(import_notice(input)).toBe(text));

  it('names the first five failures and counts the rest', () => {
    const failures = Array.from({ length: 7 }, (_, i) => `f${i}.svg：不是有效的 SVG`);
    expect(import_failures_banner(failures.slice(0, 2))).toBe('f0.svg：不是有效的 SVG；f1.svg：不是有效的 SVG');
    expect(import_failures_banner(failures.slice(0, 5))).toBe(failures.slice(0, 5).join('；'));
    expect(import_failures_banner(failures)).toBe(`${failures.slice(0, 5).join('；')}；另有2个文件未通过检查`);
  });

  it.each([
    ['100 files of 1 KB', Array(100).fill({ size: 1024 }), true],
    ['101 files', Array(101).fill({ size: 1 }), false],
    ['exactly 20 MiB', [{ size: 20 * 1024 * 1024 }], true],
    ['one byte over 20 MiB', [{ size: 10 * 1024 * 1024 }, { size: 10 * 1024 * 1024 + 1 }], false],
  ])('batch limits: %s', (_, files, ok) => expect(within_batch_limits(files)).toBe(ok));
});

describe('names', () => {
  it.each([
    [item('imported/ab', { title: 'a\\b/c:d*e?f"g<h>i|j' }), 'a-b-c-d-e-f-g-h-i-j'],
    [item('imported/ab', { title: '::' }), '--'],
    [item('imported/ab', { title: '草图 v2.final' }), '草图 v2.final'],
    [item('flowbite/404-computer'), 'flowbite-404-computer'],
  ])('export base of %j', (input, base) => expect(export_base(input)).toBe(base));

  it('translates tags for English, dropping Chinese tags without an entry and repeats', () => {
    const tags = ['Mega Doodles', '插画', '喝咖啡', '人物', '手绘插画', '扁平人物', '场景', '浅色', '深色', '缺省页', '办公学习', '购物支付', '旅行出行', '导入', '自选插画', '插画', 'coffee'];
    expect(shown_tags(tags, 'en').map((t) => t.label)).toEqual([
      'Mega Doodles',
      'Illustration',
      'People',
      'Hand-drawn',
      'Flat People',
      'Scene',
      'Light',
      'Dark',
      'Empty States',
      'Work & Study',
      'Shopping',
      'Travel',
      'Imported',
      'Custom',
      'coffee',
    ]);
    expect(shown_tags(['人物', '人物', '喝咖啡'], 'zh')).toEqual([
      { tag: '人物', label: '人物' },
      { tag: '喝咖啡', label: '喝咖啡' },
    ]);
    expect(shown_tags(['人物'], 'en')).toEqual([{ tag: '人物', label: 'People' }]);
  });

  it.each([
    [{ kind: 'series' }, false, '删除插画库'],
    [{ kind: 'series' }, true, 'Remove Series'],
    [{ kind: 'item', item: item('imported/ab') }, false, '删除插画'],
    [{ kind: 'item', item: { ...item('x/ab'), library: 'imported-e40c292cf89c' } }, true, 'Delete Illustration'],
    [{ kind: 'item', item: item('flowbite/x') }, false, '隐藏插画'],
    [{ kind: 'item', item: item('flowbite/x') }, true, 'Hide Illustration'],
  ])('removal label of %j (English %s)', (target, english, label) => expect(removal_label(target, english)).toBe(label));
});

describe('series', () => {
  const series = { id: 'kemrit-geometric', name: '几何小样' };

  it('stores a rename, and takes it away when the name is the catalog name again', () => {
    const once = renamed({}, series, '我的几何');
    expect(once).toEqual({ 'kemrit-geometric': '我的几何' });
    expect(renamed(once, series, '几何小样')).toEqual({});
    expect(renamed({ other: 'x' }, series, '几何小样')).toEqual({ other: 'x' });
  });

  it('offers the default series first, then every other imported series once, each by its id', () => {
    const list = [
      { id: 'flowbite', name: 'Flowbite', shown_name: 'Flowbite' },
      { id: 'imported-1', name: '品牌', shown_name: '品牌' },
      { id: 'imported', name: '我的导入', shown_name: '收件箱' },
      { id: 'imported-2', name: '旧品牌', shown_name: '品牌' },
    ];
    expect(import_target_chips(list)).toEqual([
      { id: 'imported', collection: '我的导入', shown_name: '收件箱' },
      { id: 'imported-1', collection: '品牌', shown_name: '品牌' },
      { id: 'imported-2', collection: '旧品牌', shown_name: '品牌' },
    ]);
    expect(import_target_chips([])).toEqual([{ id: 'imported', collection: '我的导入', shown_name: '我的导入' }]);
  });

  it.each([
    [[500, 300], [500, 300]],
    [[1270, 800], [1280 - 175, 820 - 52]],
    [[-10, 2], [4, 4]],
    [[100, 900], [100, 768]],
  ])('menu at %j in 1280 × 820 → %j', ([x, y], [ex, ey]) => expect(menu_position(x, y, 1280, 820)).toEqual({ x: ex, y: ey }));

  it('keeps a menu 4 px inside a window narrower than it', () => {
    expect(menu_position(50, 30, 120, 40)).toEqual({ x: 4, y: 4 });
  });
});

describe('empty list', () => {
  it.each([
    [{ query: '', series: null, favorites_only: true, scene: null }, '还没有收藏插画', '打开一幅插画，点击“添加收藏”。', '浏览全部插画', 'show_all'],
    [{ query: 'x', series: null, favorites_only: true, scene: null }, '没有找到匹配插画', '可以保留关键词，在全部插画中继续找。', '搜索全部插画', 'show_all'],
    [{ query: 'x', series: 'a', favorites_only: false, scene: null }, '没有找到匹配插画', '可以保留关键词，在全部插画中继续找。', '搜索全部插画', 'show_all'],
    [{ query: 'x', series: null, favorites_only: false, scene: '缺省页' }, '没有找到匹配插画', '可以保留关键词，在全部插画中继续找。', '搜索全部插画', 'show_all'],
    [{ query: 'x', series: null, favorites_only: false, scene: null }, '没有找到匹配插画', '试试人物、阅读、咖啡，或插画的英文名称。', '清空关键词', 'clear_query'],
    [{ query: ' ', series: 'a', favorites_only: false, scene: null }, '没有找到匹配插画', '试试人物、阅读、咖啡，或插画的英文名称。', '浏览全部插画', 'show_all'],
  ])('%j', (input, heading, hint, button, action) => expect(empty_state(input)).toEqual({ heading, hint, button, action }));
});
