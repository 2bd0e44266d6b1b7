// Writes the page's illustration packs: ui/public/illustrations/{pack}/*.svg and
// catalog.json, from
//   - packs.json (pack records and where each pack's files come from),
//   - items.tsv (hand-written titles, English titles and tags),
//   - own_drawings.mjs (Kemrit's own three packs),
//   - @gitlab/svgs in ui/node_modules (pinned in ui/package-lock.json),
//   - the gathered third-party packs: with --sources DIR they are copied from
//     DIR/{pack}/ (one folder per pack with LICENSE.txt and SOURCES.tsv);
//     without it the copies already in ui/public/illustrations are kept.
// Developers run it; its output is committed and the build never runs it.
//   node ui/artwork/illustrations/build_catalog.mjs [--sources DIR]
import { createHash } from 'node:crypto';
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { normalize_gitlab_svg } from './normalize_gitlab_svg.mjs';
import { own_drawings } from './own_drawings.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const ui = join(here, '..', '..');
const out_root = join(ui, 'public', 'illustrations');
const provenance = join(here, 'sources');

const args = process.argv.slice(2);
const sources_at = args.indexOf('--sources');
const sources = sources_at >= 0 ? args[sources_at + 1] : null;
if (sources_at >= 0 && !sources) fail('--sources needs a folder');

function fail(message) {
  console.error(`build_catalog: ${message}`);
  process.exit(1);
}

const packs = JSON.parse(readFileSync(join(here, 'packs.json'), 'utf8')).packs;
const rows = read_items(join(here, 'items.tsv'));

function read_items(path) {
  const by_id = new Map();
  readFileSync(path, 'utf8')
    .split('\n')
    .forEach((line, index) => {
      if (!line.trim() || line.startsWith('#')) return;
      const cells = line.split('\t');
      if (cells.length !== 4) fail(`items.tsv line ${index + 1}: expected 4 tab-separated cells`);
      const [id, title, en_title, tags] = cells.map((c) => c.trim());
      if (by_id.has(id)) fail(`items.tsv line ${index + 1}: ${id} listed twice`);
      by_id.set(id, { id, title, en_title, tags: tags ? tags.split(',').map((t) => t.trim()).filter(Boolean) : [] });
    });
  return by_id;
}

const svg_files = (dir) => (existsSync(dir) ? readdirSync(dir).filter((f) => f.endsWith('.svg')).sort() : []);

function clear_svgs(dir) {
  mkdirSync(dir, { recursive: true });
  for (const file of svg_files(dir)) rmSync(join(dir, file));
}

// SOURCES.tsv: "# repo @ commit", a header, then file → source path.
function read_sources(path) {
  const lines = readFileSync(path, 'utf8').split('\n').filter(Boolean);
  const head = /^#\s*(\S+)\s*@\s*([0-9a-f]+)/.exec(lines[0]);
  if (!head) fail(`${path}: first line should name the repository and commit`);
  const files = new Map(
    lines
      .slice(2)
      .map((l) => l.split('\t'))
      .map(([file, path]) => [file.replace(/\.svg$/, ''), path]),
  );
  return { repository: head[1], commit: head[2], files };
}

function gathered_pack(pack, dir) {
  const id = pack.catalog.id;
  const from = sources ? join(sources, id) : null;
  mkdirSync(provenance, { recursive: true });
  if (from) {
    if (!existsSync(join(from, 'SOURCES.tsv'))) fail(`${from} has no SOURCES.tsv`);
    clear_svgs(dir);
    for (const file of svg_files(from)) copyFileSync(join(from, file), join(dir, file));
    copyFileSync(join(from, 'LICENSE.txt'), join(dir, 'LICENSE.txt'));
    copyFileSync(join(from, 'SOURCES.tsv'), join(provenance, `${id}.tsv`));
  }
  const src = read_sources(join(provenance, `${id}.tsv`));
  if (src.repository !== pack.origin.repository) fail(`${id}: sources name ${src.repository}, packs.json ${pack.origin.repository}`);
  return (name) => `${src.repository}@${src.commit.slice(0, 7)} · ${src.files.get(name) ?? fail(`${id}/${name} is not in its SOURCES.tsv`)}`;
}

function npm_pack(pack, dir) {
  const root = join(ui, 'node_modules', pack.origin.package);
  const { version } = JSON.parse(readFileSync(join(root, 'package.json'), 'utf8'));
  clear_svgs(dir);
  for (const [name, path] of Object.entries(pack.origin.files)) {
    try {
      writeFileSync(join(dir, `${name}.svg`), normalize_gitlab_svg(readFileSync(join(root, path), 'utf8')));
    } catch (error) {
      fail(`${pack.origin.package}/${path}: ${error.message}`);
    }
  }
  writeFileSync(
    join(dir, 'LICENSE.txt'),
    `${pack.origin.package} ${version} — licence as shipped in the npm package (file LICENSE)\n` +
      'Changes: CSS var(--…, fallback) replaced by its fallback, #rrggbbff written as #rrggbb,\n' +
      'a viewBox added where only width and height were given. Shapes unchanged.\n\n' +
      `----- LICENSE -----\n${readFileSync(join(root, 'LICENSE'), 'utf8')}`,
  );
  return (name) => `${pack.origin.package} ${version} · ${pack.origin.files[name]}`;
}

function own_pack(pack, dir) {
  clear_svgs(dir);
  for (const { name, svg } of own_drawings[pack.catalog.id]) writeFileSync(join(dir, `${name}.svg`), svg);
  return () => 'Kemrit';
}

function root_view_box(text, where) {
  const root = /<svg\b[^>]*>/.exec(text);
  const box = root && /\sviewBox="([^"]*)"/.exec(root[0]);
  if (!box) fail(`${where}: the root element has no viewBox`);
  return box[1];
}

const unique = (list) => [...new Set(list)];
const libraries = [];
const items = [];
const used_rows = new Set();

for (const pack of packs) {
  const id = pack.catalog.id;
  const dir = join(out_root, id);
  mkdirSync(dir, { recursive: true });
  const source_of =
    pack.origin.kind === 'gathered' ? gathered_pack(pack, dir) : pack.origin.kind === 'npm' ? npm_pack(pack, dir) : own_pack(pack, dir);

  const on_disk = new Set(svg_files(dir).map((f) => f.replace(/\.svg$/, '')));
  const light = [];
  const dark = [];
  for (const row of rows.values()) {
    if (!row.id.startsWith(`${id}/`)) continue;
    used_rows.add(row.id);
    const name = row.id.slice(id.length + 1);
    const variants = [{ name, shade: pack.origin.darkVariants ? '浅色' : null, list: light }];
    if (pack.origin.darkVariants && on_disk.has(`${name}-dark`)) variants.push({ name: `${name}-dark`, shade: '深色', list: dark });
    for (const v of variants) {
      if (!on_disk.delete(v.name)) fail(`${id}/${v.name}.svg is listed in items.tsv but missing`);
      const dark_variant = v.shade === '深色';
      const title = dark_variant ? `${row.title}（深色）` : row.title;
      const bytes = readFileSync(join(dir, `${v.name}.svg`));
      v.list.push({
        id: `${id}/${v.name}`,
        library: id,
        name: v.name,
        title,
        enTitle: dark_variant ? `${row.en_title} (Dark)` : row.en_title,
        file: `illustrations/${id}/${v.name}.svg`,
        source: source_of(v.name),
        tags: unique([pack.catalog.name, '插画', title, ...row.tags, ...pack.styleTags, ...(v.shade ? [v.shade] : [])]),
        viewBox: root_view_box(bytes.toString('utf8'), `${id}/${v.name}.svg`),
        sha256: createHash('sha256').update(bytes).digest('hex'),
      });
    }
  }
  if (on_disk.size) fail(`${id}: files without a row in items.tsv: ${[...on_disk].join(', ')}`);
  const pack_items = [...light, ...dark];
  libraries.push({ ...pack.catalog, count: pack_items.length });
  items.push(...pack_items);
}

const stray = [...rows.keys()].filter((id) => !used_rows.has(id));
if (stray.length) fail(`items.tsv rows of no pack: ${stray.join(', ')}`);

// One record per line keeps the file readable and its diffs small.
const lines = (list) => list.map((record) => `    ${JSON.stringify(record)}`).join(',\n');
writeFileSync(
  join(out_root, 'catalog.json'),
  `{\n  "version": 1,\n  "libraries": [\n${lines(libraries)}\n  ],\n  "items": [\n${lines(items)}\n  ]\n}\n`,
);
console.log(libraries.map((l) => `${l.id}: ${l.count}`).join('\n'));
console.log(`${items.length} illustrations in ${libraries.length} packs`);
