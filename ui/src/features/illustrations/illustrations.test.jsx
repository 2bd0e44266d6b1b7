import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { imported_series_id } from '../../lib/svg/series.js';
import { deferred, install_fake_shell } from '../../test/fake_shell.js';
import { reset_page, resize_grid, stub_layout, type_into } from '../../test/icon_fixtures.js';
import { by_label, click, key, render, settle } from '../../test/render.jsx';

const NS = 'xmlns="http://www.w3.org/2000/svg"';
// A drawing with a gradient whose id looks like a colour.
const DRAWING =
  `<svg ${NS} viewBox="0 0 10 10"><defs><linearGradient id="abc"><stop stop-color="#336699"/></linearGradient></defs>` +
  '<rect fill="url(#abc)" width="10" height="10"/><path fill="#e5484d" d="M0 0h5v5z"/><path fill="#E5484D" d="M5 5h5v5z"/></svg>';

const pack = (id, name, license, count) => ({ id, name, author: 'x', style: 's', url: '', license, licenseUrl: '', count });
const entry = (library, name, title, enTitle, tags) => ({
  id: `${library}/${name}`,
  library,
  name,
  title,
  enTitle,
  file: `illustrations/${library}/${name}.svg`,
  source: 'x',
  tags,
  viewBox: '0 0 10 10',
});

const FLOWBITE = Array.from({ length: 100 }, (_, i) => entry('flowbite', `scene-${i}`, `场景 ${i}`, `Scene ${i}`, ['Flowbite', '插画']));
const CATALOG = {
  version: 1,
  libraries: [pack('flowbite', 'Flowbite', 'MIT', 100), pack('mega-doodles', 'Mega Doodles', 'CC BY-SA 4.0', 3), pack('kemrit-geometric', '几何小样', '项目自制素材', 2)],
  items: [
    ...FLOWBITE,
    entry('mega-doodles', 'coffee', '喝咖啡', 'Morning Coffee', ['Mega Doodles', '插画', '咖啡']),
    entry('mega-doodles', 'reading', '读书', 'Reading', ['Mega Doodles', '插画', '阅读', '人物']),
    entry('mega-doodles', 'cat', '猫', 'Cat', ['Mega Doodles', '插画']),
    entry('kemrit-geometric', 'tile-a', '方块', 'Tile', ['几何小样', '插画', '浅色']),
    entry('kemrit-geometric', 'tile-b', '圆环', 'Ring', ['几何小样', '插画', '深色']),
  ],
};
const IMPORTED = (n, collection = '我的导入', title = `草图 ${n}`) => ({
  id: `imported/${String(n).padStart(64, '0')}`,
  name: String(n).padStart(64, '0'),
  title,
  svg: DRAWING,
  viewBox: '0 0 10 10',
  collection,
});

let mounted = null;
let catalog_answer = null;

function stub_fetch() {
  vi.stubGlobal('fetch', async (url) => {
    if (url === '/illustrations/catalog.json') {
      const answer = await (catalog_answer ?? { ok: true, body: CATALOG });
      return { ok: answer.ok, json: async () => structuredClone(answer.body) };
    }
    if (String(url).startsWith('/illustrations/')) return { ok: !String(url).includes('missing'), text: async () => DRAWING };
    return { ok: false };
  });
}

// The application in the illustrations mode, with the shell answering as a
// fresh start would plus `handlers`.
async function start(handlers = {}, { language = 'zh' } = {}) {
  vi.resetModules();
  localStorage.setItem('kemrit.lang', language);
  stub_fetch();
  const imported = handlers.imported ?? [];
  const shell = install_fake_shell({
    imported_illustrations: () => imported,
    hidden_illustrations: () => [],
    illustration_favorites: () => [],
    illustration_favorite: () => null,
    import_illustrations: ({ items }) => items.length,
    remove_illustration: () => null,
    'plugin:clipboard-manager|write_text': () => null,
    'plugin:dialog|save': ({ options }) => `/tmp/${options.defaultPath}`,
    'plugin:fs|write_text_file': () => null,
    ...handlers,
  });
  const { default: App } = await import('../../app/App.jsx');
  mounted = await render(<App />);
  await settle();
  await click(by_label(document, language === 'en' ? 'Illustrations' : '插画库'));
  await settle();
  return shell;
}

const eventually = (check) => vi.waitFor(check, { timeout: 15000, interval: 10 });
const cards = () => [...document.querySelectorAll('.illustration-card')];
const card_titles = () => cards().map((c) => c.querySelector('.illustration-card-title').textContent);
const entry_of = (text) => [...document.querySelectorAll('.illustrations-sidebar .sidebar-entry')].find((e) => e.textContent.includes(text));
const count_of = (text) => entry_of(text).querySelector('.sidebar-count').textContent;
const notice = () => document.querySelector('.illustrations-notice')?.textContent ?? '';
const banner = () => document.querySelector('.illustrations-main [role="alert"] .error-text')?.textContent ?? '';
const footer = () => document.querySelector('.illustrations-total').textContent;
const search = () => by_label(document, '搜索插画');
const button_named = (text, root = document) => [...root.querySelectorAll('button')].find((b) => b.textContent.trim() === text);
const svg_file = (text, name) => new File([text], name, { type: 'image/svg+xml' });

async function pick(files) {
  const input = document.querySelector('.illustrations-file-input');
  Object.defineProperty(input, 'files', { configurable: true, value: files });
  await act(async () => input.dispatchEvent(new Event('change', { bubbles: true })));
}

async function context_menu(element, x = 300, y = 200) {
  await act(async () => element.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: x, clientY: y })));
}

async function open_card(title) {
  if (!cards().some((c) => c.textContent.includes(title))) await type_into(search(), title);
  await click(cards().find((c) => c.textContent.includes(title)));
  await eventually(() => expect(document.querySelector('.recolor-swatch')).not.toBeNull());
}

beforeEach(stub_layout);

afterEach(async () => {
  await reset_page(mounted);
  mounted = null;
  catalog_answer = null;
});

describe('loading', () => {
  it('shows the packs and imports, leaving out removed series and hidden items, and drops open-peeps favourites', async () => {
    const shell = await start({
      imported: [IMPORTED(1), IMPORTED(2, '品牌插画')],
      hidden_illustrations: () => ['library/kemrit-geometric', 'flowbite/scene-0', 'flowbite/scene-1'],
      illustration_favorites: () => ['open-peeps/a', 'mega-doodles/cat', 'flowbite/scene-0'],
    });
    await eventually(() => expect(cards().length).toBe(96));
    expect(count_of('全部插画')).toBe('103');
    expect(count_of('我的收藏')).toBe('1');
    const series = [...document.querySelectorAll('.sidebar-set')].map((e) => [e.dataset.series, e.querySelector('.sidebar-count').textContent]);
    expect(series).toEqual([
      ['flowbite', '98'],
      ['mega-doodles', '3'],
      [imported_series_id('我的导入'), '1'],
      [imported_series_id('品牌插画'), '1'],
    ]);
    expect(document.querySelector('.sidebar-section').textContent).toBe('插画系列4');
    expect(card_titles().slice(0, 3)).toEqual(['草图 1', '草图 2', '场景 2']);
    // Catalog files by their own URL, imports as data URLs; never draggable.
    const images = cards().slice(0, 3).map((c) => c.querySelector('img'));
    expect(images.map((i) => i.getAttribute('src').replace(/,.*/s, ','))).toEqual([
      'data:image/svg+xml;charset=utf-8,',
      'data:image/svg+xml;charset=utf-8,',
      '/illustrations/flowbite/scene-2.svg',
    ]);
    expect(images.every((i) => i.getAttribute('draggable') === 'false' && i.getAttribute('loading') === 'lazy')).toBe(true);
    expect(shell.names().filter((n) => n.includes('illustration'))).toEqual(
      expect.arrayContaining(['imported_illustrations', 'hidden_illustrations', 'illustration_favorites']),
    );
  });

  it('needs no more of a pack than id, name, licence and count, nor of an item than its seven read fields', async () => {
    const keep = (record, keys) => Object.fromEntries(keys.map((k) => [k, record[k]]));
    catalog_answer = {
      ok: true,
      body: {
        version: 1,
        libraries: CATALOG.libraries.map((l) => keep(l, ['id', 'name', 'license', 'count'])),
        items: CATALOG.items.map((i) => keep(i, ['id', 'library', 'name', 'title', 'enTitle', 'file', 'tags'])),
      },
    };
    const shell = await start();
    await eventually(() => expect(cards().length).toBe(96));
    await type_into(search(), 'coffee');
    expect(card_titles()).toEqual(['喝咖啡']);
    await open_card('喝咖啡');
    expect(document.querySelector('.illustration-detail').textContent).toContain('Mega Doodles · CC BY-SA 4.0');
    await click(button_named('导出 SVG'));
    await eventually(() => expect(shell.calls_of('plugin:fs|write_text_file')).toHaveLength(1));
    expect(shell.calls_of('plugin:dialog|save')[0].options.defaultPath).toBe('mega-doodles-coffee.svg');
  });

  it('shows a failed catalog with its text, and loads again on retry', async () => {
    catalog_answer = { ok: false };
    await start();
    await eventually(() => expect(banner()).toBe('Error: 本地插画目录读取失败'));
    expect(document.querySelector('.illustrations-loading').textContent).toBe('插画加载失败');
    expect(by_label(document, '关闭插画错误')).not.toBeNull();
    catalog_answer = { ok: true, body: CATALOG };
    await click(button_named('重试'));
    await eventually(() => expect(cards().length).toBe(96));
    expect(banner()).toBe('');
  });

  it('shows a spinner while the catalog loads', async () => {
    const gate = deferred();
    catalog_answer = gate.promise;
    await start();
    expect(document.querySelector('.illustrations-loading').textContent).toBe('正在读取本地插画…');
    gate.resolve({ ok: true, body: CATALOG });
    await eventually(() => expect(cards().length).toBe(96));
  });

  it('shows a favourites failure with its prefix', async () => {
    const favorites = deferred();
    await start({ illustration_favorites: () => favorites.promise });
    await eventually(() => expect(cards().length).toBe(96));
    favorites.reject('database is locked');
    await eventually(() => expect(banner()).toBe('收藏读取失败：database is locked'));
    expect(cards()).toHaveLength(96);
  });
});

describe('browsing', () => {
  it('filters by query over the catalog name, not the rename, and by scene', async () => {
    localStorage.setItem('kemrit-illustration-library-names', JSON.stringify({ 'mega-doodles': '涂鸦' }));
    await start();
    await eventually(() => expect(cards().length).toBe(96));
    expect(entry_of('涂鸦')).toBeDefined();
    await type_into(search(), 'mega  COFFEE');
    expect(card_titles()).toEqual(['喝咖啡']);
    expect(cards()[0].querySelector('.illustration-card-series').textContent).toBe('涂鸦');
    await type_into(search(), '涂鸦');
    expect(cards()).toHaveLength(0);
    expect(document.querySelector('.empty-state h2').textContent).toBe('没有找到匹配插画');
    await click(button_named('清空关键词'));
    expect(search().value).toBe('');
    expect(document.activeElement).toBe(search());
    await click(button_named('办公学习'));
    expect(card_titles()).toEqual(['读书']);
    expect(button_named('办公学习').getAttribute('aria-pressed')).toBe('true');
  });

  it('pages with the pager and the arrow keys, but not inside the search field', async () => {
    await start();
    await eventually(() => expect(cards().length).toBe(96));
    expect(footer()).toBe('105 幅插画');
    await key(document.body, { key: 'ArrowRight' });
    expect(card_titles()).toEqual(['场景 96', '场景 97', '场景 98', '场景 99', '喝咖啡', '读书', '猫', '方块', '圆环']);
    expect(by_label(document, '插画下一页').disabled).toBe(true);
    await key(document.body, { key: 'ArrowRight' });
    expect(cards()).toHaveLength(9);
    await key(search(), { key: 'ArrowLeft' });
    expect(cards()).toHaveLength(9);
    await key(document.body, { key: 'ArrowLeft', shiftKey: true });
    expect(cards()).toHaveLength(9);
    await click(by_label(document, '插画上一页'));
    expect(cards()).toHaveLength(96);
    const jump = by_label(document, '跳转页码');
    await type_into(jump, '2');
    await act(async () => jump.form.requestSubmit());
    expect(cards()).toHaveLength(9);
    expect(jump.value).toBe('');
  });

  it('measures the columns from the grid template and keeps the selected card on screen', async () => {
    let template = '180px 180px 180px 180px 180px 180px 180px 180px';
    const real = window.getComputedStyle;
    vi.spyOn(window, 'getComputedStyle').mockImplementation((element) =>
      element.classList?.contains('illustration-grid') ? { gridTemplateColumns: template } : real(element),
    );
    await start();
    await eventually(() => expect(cards().length).toBe(96));
    await key(document.body, { key: 'ArrowRight' });
    await click(cards().find((c) => c.textContent.includes('场景 99')));
    template = '180px 180px 180px 180px 180px 180px 180px';
    await resize_grid(1200);
    // 7 columns hold 91 a page: index 99 is on the second page.
    expect(cards()).toHaveLength(14);
    expect(card_titles()[0]).toBe('场景 91');
    expect(document.querySelector('.illustration-card.selected').textContent).toContain('场景 99');
    template = 'none';
    await resize_grid(0);
    expect(cards()).toHaveLength(14);
  });

  it('opens a series, favourites only and the empty favourites state', async () => {
    await start();
    await eventually(() => expect(cards().length).toBe(96));
    await click(entry_of('Mega Doodles'));
    expect(document.querySelector('.illustrations-main h1').textContent).toBe('Mega Doodles');
    expect(card_titles()).toEqual(['喝咖啡', '读书', '猫']);
    expect(cards()[0].querySelector('.illustration-card-series')).toBeNull();
    await click(entry_of('我的收藏'));
    expect(document.querySelector('.empty-state h2').textContent).toBe('还没有收藏插画');
    expect(by_label(document, '收藏分类')).not.toBeNull();
    await click(button_named('浏览全部插画'));
    expect(cards()).toHaveLength(96);
  });

  it('reads the lists, the series order and the names again after a backup restore', async () => {
    let imported = [];
    let favorites = [];
    const shell = await start({ imported_illustrations: () => imported, illustration_favorites: () => favorites });
    await eventually(() => expect(cards().length).toBe(96));
    imported = [IMPORTED(5, '恢复的系列')];
    favorites = ['mega-doodles/cat'];
    localStorage.setItem('kemrit-illustration-library-order', JSON.stringify(['kemrit-geometric', 'mega-doodles']));
    localStorage.setItem('kemrit-illustration-library-names', JSON.stringify({ 'kemrit-geometric': '几何' }));
    const { announce_data_restored } = await import('../../shared/data_restore.js');
    await act(async () => announce_data_restored());
    await eventually(() => expect(count_of('我的收藏')).toBe('1'));
    expect([...document.querySelectorAll('.sidebar-set')].map((e) => e.querySelector('.sidebar-entry-name').textContent).slice(0, 3)).toEqual([
      '几何',
      'Mega Doodles',
      'Flowbite',
    ]);
    expect(entry_of('恢复的系列')).toBeDefined();
    expect(shell.calls_of('hidden_illustrations')).toHaveLength(2);
  });

  it('follows the update event of a drop import to the new series', async () => {
    const imported = [];
    const shell = await start({ imported_illustrations: () => imported });
    await eventually(() => expect(cards().length).toBe(96));
    await type_into(search(), 'coffee');
    imported.push(IMPORTED(3, '拖入的素材'));
    const id = imported_series_id('拖入的素材');
    await act(async () => window.dispatchEvent(new CustomEvent('kemrit-illustrations-updated', { detail: { seriesId: id } })));
    await eventually(() => expect(card_titles()).toEqual(['草图 3']));
    expect(search().value).toBe('');
    expect(entry_of('拖入的素材').classList.contains('is-active')).toBe(true);
    expect(shell.calls_of('imported_illustrations')).toHaveLength(2);
  });
});

describe('import from the sidebar', () => {
  const good = (n) => svg_file(`<svg ${NS} viewBox="0 0 8 8"><rect width="${n}" height="8" fill="#123456"/></svg>`, `good-${n}.svg`);
  const raster = svg_file(`<svg ${NS} viewBox="0 0 8 8"><image href="a.png"/></svg>`, 'photo.svg');

  it('imports what passes, skips duplicates and names the files that failed', async () => {
    const stored = [];
    const shell = await start({
      imported_illustrations: () => [...stored].reverse(),
      import_illustrations: ({ items }) => {
        let added = 0;
        for (const item of items) {
          if (stored.some((s) => s.id === item.id)) continue;
          stored.push(item);
          added += 1;
        }
        return added;
      },
    });
    await eventually(() => expect(cards().length).toBe(96));
    await type_into(search(), 'coffee');
    await pick([good(1)]);
    expect(document.querySelector('dialog h2').textContent).toBe('导入 1 幅 SVG 到插画系列');
    expect(by_label(document, '目标插画系列名称').value).toBe('我的导入');
    await click(button_named('确认导入'));
    await eventually(() => expect(notice()).toBe('已导入 1 幅到「我的导入」'));
    expect(card_titles()).toEqual(['good-1']);
    // The import button, disabled while the import ran, has the focus back.
    await eventually(() => expect(document.activeElement).toBe(document.querySelector('.import-button')));
    expect(search().value).toBe('');

    await pick([good(2), raster, good(1)]);
    expect(by_label(document, '目标插画系列名称').value).toBe('我的导入');
    await click(button_named('确认导入'));
    await eventually(() => expect(notice()).toBe('已导入 1 幅到「我的导入」，跳过 1 幅重复文件，1 个文件未导入'));
    expect(banner()).toBe('photo.svg：含位图，请选择纯矢量 SVG');
    expect(card_titles()).toEqual(['good-2', 'good-1']);
    expect(shell.calls_of('import_illustrations').map((a) => a.items.map((i) => i.collection))).toEqual([['我的导入'], ['我的导入', '我的导入']]);
  });

  it('imports into a new named series chosen in the dialog', async () => {
    const shell = await start({ imported: [IMPORTED(1, '品牌插画')] });
    await eventually(() => expect(cards().length).toBe(96));
    await pick([good(3)]);
    const chips = [...document.querySelectorAll('dialog .chip')].map((c) => c.textContent);
    expect(chips).toEqual(['我的导入', '品牌插画']);
    await click(button_named('品牌插画', document.querySelector('dialog')));
    await type_into(by_label(document, '目标插画系列名称'), '  新系列  ');
    await click(button_named('确认导入'));
    await eventually(() => expect(notice()).toBe('已导入 1 幅到「新系列」'));
    expect(shell.calls_of('import_illustrations')[0].items[0].collection).toBe('新系列');
  });

  // Answers of a native side that keeps what is imported, newest first.
  const storing = (stored) => ({
    imported_illustrations: () => [...stored],
    import_illustrations: ({ items }) => {
      stored.unshift(...items);
      return items.length;
    },
  });
  const chips = () => [...document.querySelectorAll('dialog .chip')];
  const marked_chips = () => chips().filter((c) => c.getAttribute('aria-pressed') === 'true').map((c) => c.textContent);
  const series_names = () => [...document.querySelectorAll('.sidebar-set')].map((e) => e.querySelector('.sidebar-entry-name').textContent);

  it.each([
    ['the preset', null, [], '我的导入', 'imported', 'My Imports'],
    ['its English name typed', 'My Imports', [], '我的导入', 'imported', 'My Imports'],
    ['its Chinese name typed', ' 我的导入 ', [], '我的导入', 'imported', 'My Imports'],
    ['"My Imports" where a series is stored under it', 'My Imports', [IMPORTED(1, 'My Imports')], 'My Imports', imported_series_id('My Imports'), 'My Imports'],
    ['a name between next lines', '\u0085品牌\u0085', [], '品牌', imported_series_id('品牌'), '品牌'],
    ['a name after a byte order mark', '\ufeff品牌', [], '\ufeff品牌', imported_series_id('\ufeff品牌'), '\ufeff品牌'],
  ])('[en] imports under %s into one series and shows it', async (_, typed, imported, collection, series, shown) => {
    const stored = [...imported];
    const shell = await start(storing(stored), { language: 'en' });
    await eventually(() => expect(cards().length).toBe(96));
    const before = series_names();
    await pick([good(1)]);
    const field = by_label(document, '目标插画系列名称');
    expect(field.value).toBe('My Imports');
    expect(marked_chips()).toEqual(['My Imports']);
    if (typed !== null) {
      await type_into(field, '');
      await type_into(field, typed);
    }
    await click(button_named('确认导入'));
    await eventually(() => expect(notice()).toBe(`已导入 1 幅到「${shown}」`));
    expect(shell.calls_of('import_illustrations')[0].items.map((item) => item.collection)).toEqual([collection]);
    // The new series, if any, joins the sidebar once; the target is current.
    expect(document.querySelector('.sidebar-set[aria-current]').dataset.series).toBe(series);
    const added = series === 'imported' || before.includes(shown) ? [] : [shown];
    expect(series_names().sort()).toEqual([...before, ...added].sort());
    expect(series_names().filter((name) => name === 'My Imports')).toHaveLength(imported.length + 1);
  });

  it('sends a chip and the preset to their own series, renamed or not', async () => {
    const old = imported_series_id('旧名');
    localStorage.setItem('kemrit-illustration-library-names', JSON.stringify({ [old]: '新名', imported: '收件箱' }));
    const stored = [IMPORTED(1, '旧名')];
    const shell = await start(storing(stored));
    await eventually(() => expect(cards().length).toBe(96));
    const collections = () => shell.calls_of('import_illustrations').map((call) => call.items[0].collection);

    // The current series is the preset.
    await click(entry_of('新名'));
    await pick([good(1)]);
    expect(by_label(document, '目标插画系列名称').value).toBe('新名');
    expect(chips().map((c) => c.textContent)).toEqual(['收件箱', '新名']);
    expect(marked_chips()).toEqual(['新名']);
    await click(button_named('确认导入'));
    await eventually(() => expect(notice()).toBe('已导入 1 幅到「新名」'));

    // A chip, chosen from all illustrations.
    await click(entry_of('全部插画'));
    await pick([good(2)]);
    expect(marked_chips()).toEqual(['收件箱']);
    await click(button_named('新名', document.querySelector('dialog')));
    expect(marked_chips()).toEqual(['新名']);
    await click(button_named('确认导入'));
    await eventually(() => expect(collections()).toHaveLength(2));
    expect(document.querySelector('.sidebar-set[aria-current]').dataset.series).toBe(old);

    // The renamed default, typed by its name.
    await pick([good(3)]);
    await type_into(by_label(document, '目标插画系列名称'), '收件箱');
    expect(marked_chips()).toEqual(['收件箱']);
    await click(button_named('确认导入'));
    await eventually(() => expect(collections()).toHaveLength(3));
    expect(collections()).toEqual(['旧名', '旧名', '我的导入']);
    expect(document.querySelector('.sidebar-set[aria-current]').dataset.series).toBe('imported');
    expect(series_names()).toEqual(['Flowbite', 'Mega Doodles', '几何小样', '收件箱', '新名']);
  });

  it.each([
    ['101 files', Array.from({ length: 101 }, (_, i) => svg_file(`<svg ${NS} viewBox="0 0 1 1"><path d="M0 0"/></svg>`, `f${i}.svg`))],
    ['21 MiB in all', Array.from({ length: 5 }, (_, i) => ({ name: `big${i}.svg`, size: 4.2 * 1024 * 1024, text: async () => '' }))],
  ])('refuses %s as a whole', async (_, files) => {
    const shell = await start();
    await eventually(() => expect(cards().length).toBe(96));
    await pick(files);
    await click(button_named('确认导入'));
    await eventually(() => expect(banner()).toBe('导入失败：Error: 每次最多导入100幅SVG，总计不超过20 MB，请分批导入。'));
    expect(shell.calls_of('import_illustrations')).toEqual([]);
  });

  it('shows a failed import with its text and imports nothing more', async () => {
    await start({
      import_illustrations: () => {
        throw '每次最多100幅，总计20 MB';
      },
    });
    await eventually(() => expect(cards().length).toBe(96));
    await pick([good(1)]);
    await click(button_named('确认导入'));
    await eventually(() => expect(banner()).toBe('导入失败：每次最多100幅，总计20 MB'));
    expect(notice()).toBe('');
  });

  // A series removed before: its hide id is hidden, listed by the trash
  // ("trashed"), deleted for good ("purged"), or both at once, when a
  // restore leaves it hidden.
  async function import_into_removed(state) {
    const brand = imported_series_id('品牌');
    const stored = [IMPORTED(1, '品牌')];
    let hidden = [`library/${brand}`];
    let trashed = state === 'purged' ? [] : [`library/${brand}`];
    const shell = await start({
      imported_illustrations: () => [...stored],
      hidden_illustrations: () => hidden,
      trashed_illustrations: () => ({ hiddenIds: trashed, imported: [] }),
      restore_illustration: ({ id }) => {
        if (state !== 'both') hidden = hidden.filter((h) => h !== id);
        trashed = trashed.filter((h) => h !== id);
        return null;
      },
      import_illustrations: ({ items }) => {
        stored.unshift(...items);
        return items.length;
      },
    });
    await eventually(() => expect(cards().length).toBe(96));
    expect(entry_of('品牌')).toBeUndefined();
    await pick([good(5)]);
    await type_into(by_label(document, '目标插画系列名称'), '品牌');
    await click(button_named('确认导入'));
    return { shell, brand };
  }

  it('brings a series back from the trash before importing into it', async () => {
    const { shell, brand } = await import_into_removed('trashed');
    await eventually(() => expect(notice()).toBe('已导入 1 幅到「品牌」'));
    const order = shell.names().filter((name) => ['restore_illustration', 'import_illustrations'].includes(name));
    expect(order).toEqual(['restore_illustration', 'import_illustrations']);
    expect(shell.calls_of('restore_illustration')).toEqual([{ id: `library/${brand}` }]);
    expect(document.querySelector('.illustrations-main h1').textContent).toBe('品牌');
    expect(count_of('品牌')).toBe('2');
    expect(card_titles()).toEqual(['good-5', '草图 1']);
    expect(banner()).toBe('');
    // The rail's count is read again, as after a restore in the trash.
    await eventually(() => expect(by_label(document, '回收站')).not.toBeNull());
  });

  it.each([
    ['deleted for good', 'purged', 0],
    ['in the trash and deleted for good', 'both', 1],
  ])('refuses an import into a series %s, storing nothing', async (_, state, restores) => {
    const { shell } = await import_into_removed(state);
    await eventually(() => expect(banner()).toBe('该插画系列已永久删除，请换一个系列名称'));
    expect(shell.calls_of('import_illustrations')).toEqual([]);
    expect(shell.calls_of('restore_illustration')).toHaveLength(restores);
    expect(notice()).toBe('');
    expect(entry_of('品牌')).toBeUndefined();
    expect(document.querySelector('.illustrations-main h1').textContent).toBe('全部插画');
  });

  it('names only five failures in the banner', async () => {
    await start();
    await eventually(() => expect(cards().length).toBe(96));
    const bad = Array.from({ length: 7 }, (_, i) => svg_file('<html/>', `bad${i}.svg`));
    await pick(bad);
    await click(button_named('确认导入'));
    await eventually(() => expect(notice()).toBe('已导入 0 幅到「我的导入」，7 个文件未导入'));
    expect(banner()).toBe(`${bad.slice(0, 5).map((f) => `${f.name}：不是有效的 SVG`).join('；')}；另有2个文件未通过检查`);
  });
});

describe('series', () => {
  it('renames a series, and its own catalog name removes the rename', async () => {
    await start();
    await eventually(() => expect(cards().length).toBe(96));
    await act(async () => entry_of('几何小样').dispatchEvent(new MouseEvent('dblclick', { bubbles: true })));
    expect(document.querySelector('dialog h2').textContent).toBe('重命名插画系列');
    const field = by_label(document, '插画系列名称');
    expect(field.value).toBe('几何小样');
    expect(field.maxLength).toBe(40);
    await type_into(field, '   ');
    expect(button_named('保存').disabled).toBe(true);
    await type_into(field, ' 方与圆 ');
    await click(button_named('保存'));
    expect(JSON.parse(localStorage.getItem('kemrit-illustration-library-names'))).toEqual({ 'kemrit-geometric': '方与圆' });
    expect(notice()).toBe('已重命名为「方与圆」');
    expect(entry_of('方与圆').title).toBe('方与圆（拖拽排序 · 双击或右键重命名）');

    await context_menu(entry_of('方与圆'));
    await click(button_named('重命名'));
    await type_into(by_label(document, '插画系列名称'), '几何小样');
    await click(button_named('保存'));
    expect(JSON.parse(localStorage.getItem('kemrit-illustration-library-names'))).toEqual({});
  });

  it('offers no removal of the default imported series, and removes another to the trash', async () => {
    const shell = await start();
    await eventually(() => expect(cards().length).toBe(96));
    await context_menu(entry_of('我的导入'), 5000, 5000);
    const menu = document.querySelector('[role="menu"]');
    expect(menu.getAttribute('aria-label')).toBe('插画库操作');
    expect([...menu.querySelectorAll('button')].map((b) => b.textContent)).toEqual(['重命名']);
    expect([menu.style.left, menu.style.top]).toEqual([`${window.innerWidth - 175}px`, `${window.innerHeight - 52}px`]);
    await key(menu, { key: 'Escape' });
    expect(document.querySelector('[role="menu"]')).toBeNull();
    expect(document.activeElement).toBe(entry_of('我的导入'));

    await click(entry_of('Mega Doodles'));
    await type_into(search(), '咖啡');
    await context_menu(entry_of('Mega Doodles'));
    await click(button_named('删除插画库'));
    const dialog = document.querySelector('dialog');
    expect(dialog.querySelector('h2').textContent).toBe('删除插画库「Mega Doodles」？');
    expect(dialog.textContent).toContain('这组插画将移入左侧「回收站」，可随时查看、恢复或永久删除。已加入项目的素材会保留。');
    await click(button_named('删除插画库', dialog));
    await eventually(() => expect(notice()).toBe('已移入回收站「Mega Doodles」'));
    expect(shell.calls_of('remove_illustration')).toEqual([{ id: 'library/mega-doodles' }]);
    expect(entry_of('Mega Doodles')).toBeUndefined();
    expect(search().value).toBe('');
    expect(cards()).toHaveLength(96);
    expect(document.querySelector('.illustrations-main h1').textContent).toBe('全部插画');
    expect(shell.names().filter((n) => n === 'trashed_illustrations').length).toBeGreaterThanOrEqual(2);
  });

  it('opens the series menu under the focused entry from the key or the key\'s contextmenu event on the list', async () => {
    await start();
    await eventually(() => expect(cards().length).toBe(96));
    const menu = () => document.querySelector('[role="menu"]');
    // Every box is 0..960 × 0..600: the entry's left and bottom edges, kept inside the window.
    const under = [`${Math.max(4, Math.min(0, window.innerWidth - 175))}px`, `${Math.max(4, Math.min(600, window.innerHeight - 52))}px`];
    await act(async () => entry_of('Mega Doodles').focus());
    await key(entry_of('Mega Doodles'), { key: 'ContextMenu' });
    expect([menu().getAttribute('aria-label'), menu().style.left, menu().style.top]).toEqual(['插画库操作', ...under]);
    await key(menu(), { key: 'Escape' });
    expect(document.activeElement).toBe(entry_of('Mega Doodles'));
    await context_menu(document.querySelector('.illustrations-sidebar .sidebar-sets'), 0, 599);
    expect([menu().getAttribute('aria-label'), menu().style.left, menu().style.top]).toEqual(['插画库操作', ...under]);
    await click(button_named('重命名'));
    expect(by_label(document, '插画系列名称').value).toBe('Mega Doodles');
  });

  it('keeps the confirmation open with the failure', async () => {
    await start({
      remove_illustration: () => {
        throw '无效插画 ID';
      },
    });
    await eventually(() => expect(cards().length).toBe(96));
    await context_menu(cards()[0]);
    expect(document.querySelector('[role="menu"]').getAttribute('aria-label')).toBe('插画操作');
    await click(button_named('隐藏插画'));
    const dialog = document.querySelector('dialog');
    expect(dialog.querySelector('h2').textContent).toBe('隐藏插画「场景 0」？');
    await click(button_named('隐藏插画', dialog));
    await eventually(() => expect(dialog.querySelector('[role="alert"]').textContent).toBe('无效插画 ID'));
    expect(document.querySelector('dialog')).not.toBeNull();
    expect(cards()).toHaveLength(96);
  });

  it('deletes an imported illustration to the trash and drops its favourite', async () => {
    const shell = await start({ imported: [IMPORTED(1)], illustration_favorites: () => [IMPORTED(1).id] });
    await eventually(() => expect(count_of('我的收藏')).toBe('1'));
    await context_menu(cards()[0]);
    await click(button_named('删除插画'));
    expect(document.querySelector('dialog').textContent).toContain('磁盘上的原 SVG 文件会保留。');
    await click(button_named('删除插画', document.querySelector('dialog')));
    await eventually(() => expect(notice()).toBe('已移入回收站'));
    expect(shell.calls_of('remove_illustration')).toEqual([{ id: IMPORTED(1).id }]);
    expect(count_of('我的收藏')).toBe('0');
    expect(card_titles()[0]).toBe('场景 0');
  });
});

describe('detail', () => {
  it('recolours the selected drawing, leaving references alone, and copies what it shows', async () => {
    const shell = await start();
    await eventually(() => expect(cards().length).toBe(96));
    await open_card('喝咖啡');
    const detail = by_label(document, '插画详情');
    expect(detail.querySelector('.detail-source').textContent).toBe('Mega Doodles · CC BY-SA 4.0');
    const swatches = [...detail.querySelectorAll('.recolor-swatch')];
    expect(swatches.map((s) => s.title)).toEqual(['替换颜色 #E5484D → #E5484D', '替换颜色 #336699 → #336699']);
    expect(swatches[0].classList.contains('is-target')).toBe(true);
    await type_into(by_label(detail, '替换主色 #336699'), '#00AA00');
    expect(detail.querySelector('.recolor-swatch.changed').title).toBe('替换颜色 #336699 → #00AA00');
    expect(decodeURIComponent(detail.querySelector('.illustration-preview img').src)).toContain('stop-color="#00aa00"');

    await click(button_named('复制 SVG', detail));
    await eventually(() => expect(notice()).toBe('SVG 已复制'));
    const copied = shell.calls_of('plugin:clipboard-manager|write_text')[0].text;
    expect(copied).toContain('stop-color="#00aa00"');
    expect(copied).toContain('fill="url(#abc)"');
    expect(copied).toContain('id="abc"');

    await click(button_named('还原原色', detail));
    expect(detail.querySelector('.recolor-swatch.changed')).toBeNull();
    expect(detail.querySelector('.illustration-preview img').getAttribute('src')).toBe('/illustrations/mega-doodles/coffee.svg');
    await click(button_named('复制 SVG', detail));
    await eventually(() => expect(shell.calls_of('plugin:clipboard-manager|write_text')).toHaveLength(2));
    expect(shell.calls_of('plugin:clipboard-manager|write_text')[1].text).toContain('stop-color="#336699"');
  });

  it('exports under the base name only at the picked path, and a cancelled dialog writes nothing', async () => {
    let answer = '/tmp/picked.svg';
    const shell = await start({ imported: [IMPORTED(1, '我的导入', 'a/b:c')], 'plugin:dialog|save': () => answer });
    await eventually(() => expect(cards().length).toBe(96));
    await open_card('a/b:c');
    await click(button_named('导出 SVG'));
    await eventually(() => expect(notice()).toBe('SVG 已导出'));
    expect(shell.calls_of('plugin:dialog|save')[0].options).toEqual({ defaultPath: 'a-b-c.svg', filters: [{ name: 'SVG', extensions: ['svg'] }] });
    expect(shell.calls_of('plugin:fs|write_text_file')[0].path).toBe('/tmp/picked.svg');
    answer = null;
    await click(button_named('导出 SVG'));
    await eventually(() => expect(shell.calls_of('plugin:dialog|save')).toHaveLength(2));
    await settle();
    expect(shell.calls_of('plugin:fs|write_text_file')).toHaveLength(1);

    await click(button_named('收起'));
    await open_card('喝咖啡');
    answer = '/tmp/x.svg';
    await click(button_named('导出 SVG'));
    await eventually(() => expect(shell.calls_of('plugin:dialog|save')).toHaveLength(3));
    expect(shell.calls_of('plugin:dialog|save')[2].options.defaultPath).toBe('mega-doodles-coffee.svg');
  });

  it('shows copy failures with their prefix and a file that cannot be read', async () => {
    await start({
      'plugin:clipboard-manager|write_text': () => {
        throw 'clipboard unavailable';
      },
    });
    await eventually(() => expect(cards().length).toBe(96));
    await open_card('喝咖啡');
    await click(button_named('复制 SVG'));
    await eventually(() => expect(banner()).toBe('操作失败，请重试：clipboard unavailable'));
  });

  it('toggles a favourite, adds to a project with the current colours, and searches a tag', async () => {
    const shell = await start({ project_list: () => [{ id: 4, name: '官网' }], project_add: () => null });
    await eventually(() => expect(cards().length).toBe(96));
    await open_card('读书');
    const favorite = button_named('收藏');
    await click(favorite);
    await eventually(() => expect(button_named('已收藏').getAttribute('aria-pressed')).toBe('true'));
    expect(shell.calls_of('illustration_favorite')).toEqual([{ id: 'mega-doodles/reading', value: true }]);
    expect(count_of('我的收藏')).toBe('1');
    expect(document.querySelector('.illustration-card.selected .illustration-card-star')).not.toBeNull();

    await type_into(by_label(document, '替换主色 #E5484D'), '#111111');
    await click(button_named('加入项目'));
    await click(button_named('加入此项目'));
    await eventually(() => expect(shell.calls_of('project_add')).toHaveLength(1));
    const { asset } = shell.calls_of('project_add')[0];
    expect({ ...asset, svg: undefined }).toEqual({
      key: 'illustration:mega-doodles/reading',
      title: '读书',
      kind: 'illustration',
      svg: undefined,
      license: 'CC BY-SA 4.0',
      source: 'Mega Doodles',
    });
    expect(asset.svg).toContain('fill="#111111"');

    await click(button_named('阅读'));
    expect(search().value).toBe('阅读');
    expect(by_label(document, '插画详情')).toBeNull();
  });

  it('closes with Escape and gives the focus back to the card', async () => {
    await start();
    await eventually(() => expect(cards().length).toBe(96));
    await open_card('猫');
    const card = document.querySelector('.illustration-card.selected');
    await key(document.body, { key: 'Escape' });
    expect(by_label(document, '插画详情')).toBeNull();
    expect(document.activeElement).toBe(card);
    await key(document.body, { key: 'k', ctrlKey: true });
    expect(document.activeElement).toBe(search());
  });

  it('shows English titles, tags and removal texts in English', async () => {
    await start({}, { language: 'en' });
    await eventually(() => expect(cards().length).toBe(96));
    await open_card('Reading');
    const tags = [...document.querySelectorAll('.illustration-tags .chip')].map((c) => c.textContent);
    expect(tags).toEqual(['Mega Doodles', 'Illustration', 'People']);
    await context_menu(cards().find((c) => c.textContent.includes('Reading')));
    await click(button_named('Hide Illustration'));
    expect(document.querySelector('dialog h2').textContent).toBe('Hide Illustration "Reading"?');
    expect(entry_of('Geometric Samples')).toBeDefined();
  });
});
