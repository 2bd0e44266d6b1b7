import { afterEach, describe, expect, it, vi } from 'vitest';
import { imported_series_id } from '../../lib/svg/series.js';
import { count_trash } from '../../shared/trash_count.js';
import { install_fake_shell, remove_fake_shell } from '../../test/fake_shell.js';
import { catalog_item as item, drawing as svg, imported_record as imported } from '../../test/trash_fixtures.js';
import {
  entries_within,
  icon_preview_subtitle,
  purge_text,
  series_preview,
  series_preview_subtitle,
  trash_entries,
  without_illustration,
} from './trash_logic.js';

const BRAND = imported_series_id('品牌插画');
const GONE = imported_series_id('旧系列');
const CATALOG = {
  libraries: [
    { id: 'mega-doodles', name: 'Mega Doodles', license: 'CC BY-SA 4.0', count: 151 },
    { id: 'kemrit-geometric', name: '几何小样', license: '项目自制素材' },
    { id: 'kemrit-travel-postcards', name: '旅行明信片', license: '项目自制素材', count: 12 },
  ],
  items: [
    item('mega-doodles', 'coffee', '喝咖啡', 'Morning Coffee'),
    item('kemrit-geometric', 'tile-a', '方块', 'Tile'),
    item('kemrit-geometric', 'tile-b', '圆环', 'Ring'),
    item('kemrit-travel-postcards', 'paris', '巴黎', 'Paris'),
  ],
};
// The live imports: two of the brand series (with blanks around its name),
// one without a collection (the default series).
const IMPORTED = [imported(1, ' 品牌插画 '), imported(2, '品牌插画'), imported(3, '')];
const TRASHED = {
  hiddenIds: [
    'library/imported',
    `library/${BRAND}`,
    `library/${GONE}`,
    'library/mega-doodles',
    'library/kemrit-geometric',
    'mega-doodles/coffee',
    'foo/bar',
    'kemrit-geometric/tile-b',
    'kemrit-travel-postcards/paris',
  ],
  imported: [imported(9, '品牌插画')],
};
const REMOVED = [
  { prefix: 'lucide', name: 'Lucide', license: 'ISC', url: '', count: 1200, custom: false },
  { prefix: 'custom-brand', name: '品牌图标', license: '', url: '', count: 3, custom: true },
];
const RENAMES = { 'kemrit-geometric': '我的方块' };

const entries = (language = 'zh') =>
  trash_entries({ removed: REMOVED, trashed: TRASHED, imported: IMPORTED, catalog: CATALOG, renames: RENAMES, language });

describe('trash entries', () => {
  it('derives series rows by the name and count precedence', () => {
    const rows = entries().series.map(({ id, name, count, imported: mine, preview_file, preview_svg }) => ({ id, name, count, mine, preview_file, preview_svg }));
    expect(rows).toEqual([
      // The default series: its own name; its one live import counts.
      { id: 'library/imported', name: '我的导入', count: 1, mine: true, preview_file: undefined, preview_svg: svg(3) },
      // Grouped from the live imports; the group keeps its first member's trimmed name.
      { id: `library/${BRAND}`, name: '品牌插画', count: 2, mine: true, preview_file: undefined, preview_svg: svg(1) },
      // Its imports were purged: no group, so no name, no count and no picture.
      { id: `library/${GONE}`, name: GONE, count: 0, mine: true, preview_file: undefined, preview_svg: undefined },
      // The catalog's count, not its one item here.
      { id: 'library/mega-doodles', name: 'Mega Doodles', count: 151, mine: false, preview_file: 'illustrations/mega-doodles/coffee.svg', preview_svg: undefined },
      // The rename wins; without a catalog count, its items are counted.
      { id: 'library/kemrit-geometric', name: '我的方块', count: 2, mine: false, preview_file: 'illustrations/kemrit-geometric/tile-a.svg', preview_svg: undefined },
    ]);
  });

  it('lists trashed imports first, then the other hidden ids with their title and source fallbacks', () => {
    const singles = (language) => entries(language).singles.map(({ id, title, source, imported: mine, file }) => [id, title, source, mine, file]);
    expect(singles('zh')).toEqual([
      [imported(9).id, '草图 9', '我的导入', true, undefined],
      ['mega-doodles/coffee', '喝咖啡', 'Mega Doodles', false, 'illustrations/mega-doodles/coffee.svg'],
      ['foo/bar', 'bar', 'foo', false, undefined],
      ['kemrit-geometric/tile-b', '圆环', '我的方块', false, 'illustrations/kemrit-geometric/tile-b.svg'],
      ['kemrit-travel-postcards/paris', '巴黎', '旅行明信片', false, 'illustrations/kemrit-travel-postcards/paris.svg'],
    ]);
    // English: the English titles, the translated series names (a rename
    // without an English twin stays as written).
    expect(singles('en').map(([, title, source]) => [title, source])).toEqual([
      ['草图 9', 'My Imports'],
      ['Morning Coffee', 'Mega Doodles'],
      ['bar', 'foo'],
      ['Ring', '我的方块'],
      ['Paris', 'Travel Postcards'],
    ]);
    expect(entries().singles[0].svg).toBe(svg(9));
  });

  it('totals what the rail counts, and survives a missing catalog and malformed lists', () => {
    const { sets, total } = entries();
    expect(sets.map((s) => [s.key, s.custom])).toEqual([
      ['icon:lucide', false],
      ['icon:custom-brand', true],
    ]);
    expect(total).toBe(2 + 5 + 5);
    expect(total).toBe(count_trash(REMOVED, TRASHED));

    const bare = trash_entries({ removed: null, trashed: { hiddenIds: ['library/mega-doodles', 'mega-doodles/coffee'] }, imported: undefined, catalog: null });
    expect(bare.series.map((s) => [s.name, s.count])).toEqual([['mega-doodles', 0]]);
    expect(bare.singles.map((s) => [s.title, s.source])).toEqual([['coffee', 'mega-doodles']]);
    expect(bare.total).toBe(2);
  });

  it('previews a series from its imports or its catalog items, at most 24', () => {
    const [, brand, gone, mega] = entries().series;
    expect(series_preview(brand, IMPORTED, CATALOG)).toEqual({
      items: [
        { id: imported(1).id, title: '草图 1', svg: svg(1) },
        { id: imported(2).id, title: '草图 2', svg: svg(2) },
      ],
      total: 2,
    });
    expect(series_preview(gone, IMPORTED, CATALOG)).toEqual({ items: [], total: 0 });
    expect(series_preview(mega, IMPORTED, CATALOG, 'en')).toEqual({
      items: [{ id: 'mega-doodles/coffee', title: 'Morning Coffee', file: 'illustrations/mega-doodles/coffee.svg' }],
      total: 151,
    });
    const many = Array.from({ length: 30 }, (_, i) => imported(100 + i, '品牌插画'));
    expect(series_preview(brand, many, CATALOG).items).toHaveLength(24);
  });
});

it.each([
  // limit, category → shown sets, series, singles, and whether that is all
  [3, 'all', [2, 1, 0, false]],
  [7, 'all', [2, 5, 0, false]],
  [12, 'all', [2, 5, 5, true]],
  [3, 'illu-items', [0, 0, 3, false]],
  [5, 'illu-items', [0, 0, 5, true]],
  [2, 'icon-libs', [2, 0, 0, true]],
])('puts at most %i entries of %s on screen first', (limit, category, expected) => {
  const shown = entries_within(entries(), category, limit);
  expect([shown.sets.length, shown.series.length, shown.singles.length, shown.complete]).toEqual(expected);
});

describe('texts', () => {
  it.each([
    [{ kind: 'library', custom: true }, '永久删除后将彻底清除该自定义图标库的所有 SVG 数据，无法再恢复。'],
    [{ kind: 'library', custom: false }, '永久删除后将从回收站彻底移除，不再显示在回收站列表中。'],
    [{ kind: 'single', imported: true }, '永久删除后将彻底清除这幅自定义导入的插画，无法再恢复。'],
    [{ kind: 'single', imported: false }, '永久删除后将从回收站彻底移除，不再显示在回收站列表中。'],
    // An imported series is not one imported illustration.
    [{ kind: 'series', imported: true }, '永久删除后将从回收站彻底移除，不再显示在回收站列表中。'],
  ])('purge text of %o', (pending, text) => {
    expect(purge_text(pending)).toBe(text);
  });

  it.each([
    [1200, 'zh', '共 1,200 个图标（预览前 48 个）'],
    [48, 'zh', '共 48 个图标'],
    [30, 'en', '30 icons'],
    [49, 'en', '49 icons (previewing first 48)'],
  ])('icon preview subtitle of %i in %s', (count, language, text) => {
    expect(icon_preview_subtitle(count, language)).toBe(text);
  });

  it.each([
    [151, 'zh', '共 151 幅插画（预览前 24 幅）'],
    [24, 'zh', '共 24 幅插画'],
    [25, 'en', '25 illustrations (previewing first 24)'],
  ])('series preview subtitle of %i in %s', (total, language, text) => {
    expect(series_preview_subtitle(total, language)).toBe(text);
  });
});

it('takes a restored or purged id out of both trashed lists', () => {
  expect(without_illustration(TRASHED, imported(9).id).imported).toEqual([]);
  expect(without_illustration(TRASHED, 'foo/bar').hiddenIds).not.toContain('foo/bar');
  expect(without_illustration(TRASHED, 'foo/bar').hiddenIds).toHaveLength(8);
});

describe('emptying the trash', () => {
  afterEach(remove_fake_shell);

  // The page decides once, as it loads, whether the shell is there.
  async function with_shell(handlers) {
    const shell = install_fake_shell(handlers);
    vi.resetModules();
    const { purge_everything } = await import('./trash_commands.js');
    return { shell, purge_everything };
  }

  it('purges sets, then every hidden id, then the trashed imports, one call after another', async () => {
    let running = 0;
    let overlapped = false;
    const step = () => {
      running += 1;
      overlapped ||= running > 1;
      return new Promise((done) =>
        setTimeout(() => {
          running -= 1;
          done(null);
        }, 1),
      );
    };
    const { shell, purge_everything } = await with_shell({ purge_library: step, purge_illustration: step });
    await purge_everything({ removed: REMOVED, trashed: TRASHED });
    expect(shell.calls).toEqual([
      ['purge_library', { prefix: 'lucide' }],
      ['purge_library', { prefix: 'custom-brand' }],
      ...TRASHED.hiddenIds.map((id) => ['purge_illustration', { id }]),
      ['purge_illustration', { id: imported(9).id }],
    ]);
    expect(overlapped).toBe(false);
  });

  it('withdraws the undo of a removal once that set is purged', async () => {
    const { purge_everything } = await with_shell({ purge_library: () => null, purge_illustration: () => null });
    const { notices, offer_undo } = await import('../../shared/notices.js');
    offer_undo({ prefix: 'custom-brand', name: '品牌' });
    await purge_everything({ removed: REMOVED, trashed: TRASHED });
    expect(notices.get().undo_set).toBeNull();
    // An undo for a set that was not purged stays.
    offer_undo({ prefix: 'tabler', name: 'Tabler' });
    await purge_everything({ removed: REMOVED, trashed: TRASHED });
    expect(notices.get().undo_set).toEqual({ prefix: 'tabler', name: 'Tabler' });
  });

  it('stops at the first failure and throws its text', async () => {
    const { shell, purge_everything } = await with_shell({
      purge_library: () => null,
      purge_illustration: ({ id }) => {
        if (id === 'library/imported') throw '数据库已锁定';
        return null;
      },
    });
    await expect(purge_everything({ removed: REMOVED, trashed: TRASHED })).rejects.toBe('数据库已锁定');
    expect(shell.names()).toEqual(['purge_library', 'purge_library', 'purge_illustration']);
  });
});
