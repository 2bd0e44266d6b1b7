// The shipped illustration catalog against its files: counts, identities,
// hashes, viewBoxes, strict XML, nothing that could load or run anything, and
// the scene chips and hint words of the illustrations screen finding items.
import { createHash } from 'node:crypto';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { normalize_gitlab_svg } from './normalize_gitlab_svg.mjs';

const public_dir = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'public');
const catalog = JSON.parse(readFileSync(join(public_dir, 'illustrations', 'catalog.json'), 'utf8'));
const svg_ns = 'http://www.w3.org/2000/svg';

const expected_packs = [
  ['flowbite', 'Flowbite', 'MIT', 105],
  ['gitlab', 'GitLab', 'MIT', 24],
  ['open-doodles', 'Open Doodles', 'MIT', 32],
  ['humaaans', 'Humaaans', 'MIT', 36],
  ['kemrit-travel-postcards', '旅行明信片', '项目自制素材', 12],
  ['kemrit-product-states', '产品状态', '项目自制素材', 6],
  ['kemrit-geometric', '几何小样', '项目自制素材', 6],
  ['illlustrations', 'illlustrations', 'MIT', 99],
  ['mega-doodles', 'Mega Doodles', 'CC BY-SA 4.0', 151],
];

// The four scene chips of the illustrations screen, as it matches them.
const scenes = {
  缺省页: /缺省页|无结果|暂无|无数据|空状态|错误|页面不存在|404|empty|no-results/iu,
  办公学习: /办公|工作|文件|文档|阅读|学习|教学|日程|office|document|book|reading/iu,
  购物支付: /购物|支付|信用卡|优惠|钱包|收据|商店|shopping|payment|wallet|store/iu,
  旅行出行: /旅行|出行|地图|航班|旅游|travel|scooter|airplane/iu,
};

const library_name = new Map(catalog.libraries.map((l) => [l.id, l.name]));
const item_text = (item) => [item.title, item.enTitle ?? '', item.name, ...item.tags].join(' ');
// The screen's query: NFKC, lower case, every blank-separated token contained
// in the item's text followed by its series' catalog name.
const matches_query = (item, query) => {
  const haystack = `${item_text(item)} ${library_name.get(item.library)}`.normalize('NFKC').toLowerCase();
  return query
    .normalize('NFKC')
    .trim()
    .toLowerCase()
    .split(/\s+/)
    .every((token) => haystack.includes(token));
};

const file_of = (item) => join(public_dir, item.file);
const parse = (text) => new DOMParser().parseFromString(text, 'image/svg+xml');
// Reading and parsing all 471 files takes seconds, more on a loaded machine.
const whole_catalog = 120_000;

describe('illustration catalog', () => {
  it('has the nine packs in display order with their counts, 471 items in all', () => {
    expect(catalog.version).toBe(1);
    expect(catalog.libraries.map((l) => [l.id, l.name, l.license, l.count])).toEqual(expected_packs);
    for (const pack of catalog.libraries)
      expect(catalog.items.filter((i) => i.library === pack.id).length, pack.id).toBe(pack.count);
    expect(catalog.items).toHaveLength(471);
  });

  it('gives every pack its record fields, and a truthful licence note where one is owed', () => {
    for (const pack of catalog.libraries) {
      for (const key of ['id', 'name', 'author', 'style', 'url', 'license', 'licenseUrl'])
        expect(typeof pack[key], `${pack.id}.${key}`).toBe('string');
      expect(['open-peeps', 'imported'].includes(pack.id) || pack.id.startsWith('imported-'), pack.id).toBe(false);
    }
    const by_id = Object.fromEntries(catalog.libraries.map((l) => [l.id, l]));
    for (const id of ['kemrit-travel-postcards', 'kemrit-product-states', 'kemrit-geometric']) {
      expect(by_id[id].url).toBe('');
      expect(by_id[id].licenseNote).toMatch(/Kemrit.*原创/);
    }
    expect(by_id['open-doodles'].licenseNote).toMatch(/Pablo Stanley.*Luna.*MIT/s);
    expect(by_id.humaaans.licenseNote).toMatch(/Ozgur Ozer.*MIT/s);
    expect(by_id.illlustrations.licenseNote).toMatch(/vijay verma/);
    expect(by_id['mega-doodles'].licenseNote).toMatch(/Maria Letta.*CC BY-SA 4\.0/s);
    expect(by_id.gitlab.licenseNote).toMatch(/@gitlab\/svgs.*GitLab Inc/s);
    for (const id of ['flowbite', 'gitlab', 'open-doodles', 'humaaans', 'illlustrations', 'mega-doodles'])
      expect(existsSync(join(public_dir, 'illustrations', id, 'LICENSE.txt')), id).toBe(true);
  });

  it('names each item once, by its pack and file, with titles and tags', () => {
    const ids = new Set();
    for (const item of catalog.items) {
      expect(ids.has(item.id), `${item.id} twice`).toBe(false);
      ids.add(item.id);
      expect(item.id).toBe(`${item.library}/${item.name}`);
      expect(item.file).toBe(`illustrations/${item.library}/${item.name}.svg`);
      expect(item.name).toMatch(/^[a-z0-9]+(-[a-z0-9]+)*$/);
      expect(item.title.trim(), item.id).not.toBe('');
      expect(item.enTitle.trim(), item.id).not.toBe('');
      expect(item.source.trim(), item.id).not.toBe('');
      expect(item.tags.slice(0, 3), item.id).toEqual([library_name.get(item.library), '插画', item.title]);
      expect(new Set(item.tags).size, `${item.id} repeats a tag`).toBe(item.tags.length);
      expect(item.id.length).toBeLessThanOrEqual(160);
      expect(item.id).toMatch(/^[A-Za-z0-9_/-]+$/);
    }
  });

  it('ships exactly the listed files, each matching its sha256 and viewBox', () => {
    for (const pack of catalog.libraries) {
      const on_disk = readdirSync(join(public_dir, 'illustrations', pack.id)).filter((f) => f.endsWith('.svg'));
      const listed = catalog.items.filter((i) => i.library === pack.id).map((i) => `${i.name}.svg`);
      expect(on_disk.sort(), pack.id).toEqual(listed.sort());
    }
    for (const item of catalog.items) {
      const bytes = readFileSync(file_of(item));
      expect(createHash('sha256').update(bytes).digest('hex'), item.id).toBe(item.sha256);
      const root = parse(bytes.toString('utf8')).documentElement;
      expect(root.getAttribute('viewBox'), item.id).toBe(item.viewBox);
      const box = item.viewBox.trim().split(/[\s,]+/).map(Number);
      expect(box.length === 4 && box.every(Number.isFinite) && box[2] > 0 && box[3] > 0, `${item.id}: ${item.viewBox}`).toBe(true);
    }
  }, whole_catalog);

  it('holds only strict, self-contained SVG: no script, foreign object, raster, outside link or var()', () => {
    const banned = new Set(['script', 'foreignobject', 'image', 'iframe', 'object', 'embed', 'audio', 'video']);
    const outside_url = (text) =>
      [...text.matchAll(/url\(([^)]*)\)/gi)].some((m) => !m[1].trim().replace(/^['"]|['"]$/g, '').startsWith('#'));
    const problems = [];
    for (const item of catalog.items) {
      const text = readFileSync(file_of(item), 'utf8');
      const doc = parse(text);
      const root = doc.documentElement;
      const where = item.id;
      if (doc.getElementsByTagName('parsererror').length || root.localName !== 'svg' || root.namespaceURI !== svg_ns) {
        problems.push(`${where}: not strict SVG`);
        continue;
      }
      if (/<!DOCTYPE|<!ENTITY/i.test(text)) problems.push(`${where}: doctype or entity`);
      if (/var\(/i.test(text)) problems.push(`${where}: var()`);
      // An opaque #rrggbbff is written #rrggbb, else recolouring finds no colour in it.
      if (/#[0-9a-f]{8}(?![0-9a-f])/i.test(text)) problems.push(`${where}: eight-digit colour`);
      if (/@import/i.test(text)) problems.push(`${where}: @import`);
      for (const el of [root, ...root.getElementsByTagName('*')]) {
        if (banned.has(el.localName.toLowerCase())) problems.push(`${where}: <${el.localName}>`);
        for (const attr of el.attributes) {
          if (/^on/i.test(attr.localName)) problems.push(`${where}: ${attr.name}`);
          if (attr.localName === 'href' && !attr.value.startsWith('#')) problems.push(`${where}: href ${attr.value.slice(0, 40)}`);
          if (outside_url(attr.value)) problems.push(`${where}: ${attr.name} ${attr.value.slice(0, 40)}`);
        }
        if (el.localName === 'style' && outside_url(el.textContent)) problems.push(`${where}: <style> url()`);
      }
    }
    expect(problems).toEqual([]);
  }, whole_catalog);

  it('tags humaaans people as people and its four home objects not', () => {
    const humaaans = catalog.items.filter((i) => i.library === 'humaaans');
    const objects = humaaans.filter((i) => i.name.startsWith('scene-home-'));
    expect(objects).toHaveLength(4);
    for (const item of humaaans) expect(item.tags.includes('人物'), item.id).toBe(!objects.includes(item));
  });

  it('lets every scene chip find items of several packs', () => {
    for (const [scene, expression] of Object.entries(scenes)) {
      const found = catalog.items.filter((item) => expression.test(item_text(item)));
      expect(found.length, scene).toBeGreaterThanOrEqual(10);
      expect(new Set(found.map((i) => i.library)).size, scene).toBeGreaterThanOrEqual(3);
    }
  });

  it.each([
    ['人物', 100],
    ['阅读', 5],
    ['咖啡', 5],
    ['camera', 2],
    ['404', 5],
    ['coffee', 4],
    ['Coffee', 4],
    ['ｃａｍｅｒａ', 2],
    ['旅行 明信片', 12],
    ['mega doodles 猫', 5],
  ])('finds the query %s in at least %i items', (query, at_least) => {
    expect(catalog.items.filter((item) => matches_query(item, query)).length).toBeGreaterThanOrEqual(at_least);
  });

  it('reads the hint words of the search field from the drawings they name', () => {
    const titles = (query) => catalog.items.filter((item) => matches_query(item, query)).map((i) => i.id);
    expect(titles('camera')).toEqual(expect.arrayContaining(['illlustrations/vintage-camera', 'illlustrations/polariod']));
    expect(titles('coffee')).toEqual(expect.arrayContaining(['open-doodles/coffee', 'mega-doodles/doodle-46']));
    expect(titles('阅读')).toEqual(expect.arrayContaining(['open-doodles/reading', 'illlustrations/reading-room']));
  });
});

describe('normalize_gitlab_svg', () => {
  it.each([
    ['a var() becomes its fallback', '<svg viewBox="0 0 4 4"><path fill="var(--gl-fill, #aea5d6)" stroke-width="var(--w, 2)"/></svg>', '<svg viewBox="0 0 4 4"><path fill="#aea5d6" stroke-width="2"/></svg>'],
    ['an opaque #rrggbbff loses its alpha', '<svg viewBox="0 0 4 4"><path fill="var(--x, #171321FF)" stroke="#6fdac9ff"/></svg>', '<svg viewBox="0 0 4 4"><path fill="#171321" stroke="#6fdac9"/></svg>'],
    ['width and height give the missing viewBox', '<svg width="288" height="200" fill="none"><path/></svg>', '<svg viewBox="0 0 288 200" width="288" height="200" fill="none"><path/></svg>'],
    ['an existing viewBox stays', '<svg viewBox="0 0 10 10" width="288" height="200"><path/></svg>', '<svg viewBox="0 0 10 10" width="288" height="200"><path/></svg>'],
  ])('%s', (_, input, output) => {
    expect(normalize_gitlab_svg(input)).toBe(output);
  });

  it.each([
    ['a translucent colour', '<svg viewBox="0 0 4 4"><path fill="#17132180"/></svg>', /translucent/],
    ['a var() without fallback', '<svg viewBox="0 0 4 4"><path fill="var(--only)"/></svg>', /var\(\)/],
    ['no size at all', '<svg><path/></svg>', /viewBox/],
  ])('refuses %s', (_, input, error) => {
    expect(() => normalize_gitlab_svg(input)).toThrow(error);
  });
});
