// Writes the thirteen icon-set logos the page names under ui/public/brands/,
// with CREDITS.md and the licence of every source package in licenses/.
// Artwork comes only from npm packages pinned in ui/package-lock.json, in this
// order: the set's own mark in its own Iconify document; else its mark in
// simple-icons; else a representative icon of the set; at-icons, which has
// none of these, gets a plain monogram tile of our own.
// Marks drawn with currentColor (or with no fill) would be black inside an
// <img> and vanish on the dark theme, so each file gets a fixed colour: the
// brand's own where the source gives one, else a grey that reads on both.
// PNG is rendered at 64 px with rsvg-convert (Debian's librsvg2-bin); ICO is
// that PNG behind the same 22-byte header the page's exports write.
// Developers run it; its output is committed and the build never runs it.
//   node ui/artwork/brands/build_logos.mjs
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const ui = join(here, '..', '..');
const modules = join(ui, 'node_modules');
const out = join(ui, 'public', 'brands');
const grey = '#8a8f99';
const size = 64;

const logos = [
  { file: 'eva.svg', set: 'eva', icon: 'layers-fill', why: 'representative icon of the set' },
  { file: 'lucide.svg', simple: 'siLucide', why: "the set's mark in simple-icons" },
  { file: 'ic.svg', set: 'ic', icon: 'baseline-category', why: 'representative icon of the set' },
  { file: 'mingcute.ico', set: 'mingcute', icon: 'mingcute-fill', why: "the set's own mark" },
  { file: 'tabler.ico', set: 'tabler', icon: 'brand-tabler', why: "the set's own mark" },
  { file: 'uil.svg', set: 'uil', icon: 'icons', why: 'representative icon of the set' },
  { file: 'sites/basil.ico', set: 'basil', icon: 'apps-solid', why: 'representative icon of the set' },
  { file: 'sites/ant-design.png', set: 'ant-design', icon: 'ant-design', why: "the set's own mark" },
  // Arcticons draws 1-unit lines on a 48 grid: near invisible at 20 px.
  { file: 'sites/arcticons.png', set: 'arcticons', icon: 'arcticons', stroke: 2, why: "the set's own mark (the Arcticons app icon)" },
  { file: 'sites/bi.png', set: 'bi', icon: 'bootstrap-fill', why: "Bootstrap's mark" },
  { file: 'sites/at-icons.png', monogram: true, why: 'no package of the set: a monogram tile of our own' },
  { file: 'sites/akar-icons.svg', set: 'akar-icons', icon: 'star', why: 'representative icon of the set' },
  { file: 'sites/bitcoin-icons.png', set: 'bitcoin-icons', icon: 'bitcoin-circle-filled', why: "Bitcoin's mark" },
];

const read_json = (path) => JSON.parse(readFileSync(path, 'utf8'));
const package_version = (name) => read_json(join(modules, name, 'package.json')).version;

// An icon of an Iconify document, following aliases to the icon they name.
function iconify_icon(set, name) {
  const doc = read_json(join(modules, '@iconify-json', set, 'icons.json'));
  const info = read_json(join(modules, '@iconify-json', set, 'info.json'));
  let alias = null;
  let key = name;
  for (let hops = 0; !doc.icons[key]; hops++) {
    const next = doc.aliases?.[key];
    if (!next || hops > 8) throw new Error(`${set}:${name} is not in @iconify-json/${set}`);
    if (Object.keys(next).some((k) => k !== 'parent')) throw new Error(`${set}:${key} is a transformed alias`);
    alias = alias ?? key;
    key = next.parent;
  }
  const icon = doc.icons[key];
  return {
    body: icon.body,
    left: icon.left ?? doc.left ?? 0,
    top: icon.top ?? doc.top ?? 0,
    width: icon.width ?? doc.width ?? 16,
    height: icon.height ?? doc.height ?? 16,
    resolved: key,
    info,
  };
}

const svg_text = (view_box, width, height, colour, body, stroke) =>
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="${view_box}" width="${width}" height="${height}" fill="${colour}"${stroke ? ` stroke-width="${stroke}"` : ''}>${body}</svg>\n`;

function paint(body, colour) {
  if (/url\(|<image|href=/i.test(body)) throw new Error('the mark references other content');
  return body.replace(/currentColor/g, colour);
}

// The at-icons tile: an "@" drawn in strokes on a rounded square.
const monogram = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64" width="64" height="64">
<rect x="4" y="4" width="56" height="56" rx="14" fill="${grey}"/>
<g fill="none" stroke="#ffffff" stroke-width="5" stroke-linecap="round">
<circle cx="31" cy="32" r="7"/>
<path d="M38 25V35A5 5 0 0 0 48 35V32A17 17 0 1 0 41.5 45.4"/>
</g>
</svg>
`;

function render_png(svg) {
  const dir = mkdtempSync(join(tmpdir(), 'kemrit-logo-'));
  try {
    writeFileSync(join(dir, 'logo.svg'), svg);
    execFileSync('rsvg-convert', ['--width', String(size), '--height', String(size), '--keep-aspect-ratio', '-o', join(dir, 'logo.png'), join(dir, 'logo.svg')]);
    return readFileSync(join(dir, 'logo.png'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

function ico_of(png) {
  const header = Buffer.alloc(22);
  header.writeUInt16LE(0, 0);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(1, 4);
  header.writeUInt8(size === 256 ? 0 : size, 6);
  header.writeUInt8(size === 256 ? 0 : size, 7);
  header.writeUInt16LE(1, 10);
  header.writeUInt16LE(32, 12);
  header.writeUInt32LE(png.length, 14);
  header.writeUInt32LE(22, 18);
  return Buffer.concat([header, png]);
}

const licence_files = new Map();
const apache = () => readFileSync('/usr/share/common-licenses/Apache-2.0', 'utf8');
const mit = (holder) => `MIT License

Copyright (c) ${holder}

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.
`;
const creative_commons = (title, url) =>
  `This work is licensed under the Creative Commons ${title} International License.\nThe licence's legal code: ${url}\n`;

function licence_of_iconify(set) {
  const pkg = `@iconify-json/${set}`;
  const { name, author, license } = read_json(join(modules, pkg, 'info.json'));
  const text = {
    MIT: () => mit(author.name),
    'Apache-2.0': apache,
    'CC-BY-4.0': () => creative_commons('Attribution 4.0', license.url),
    'CC-BY-SA-4.0': () => creative_commons('Attribution-ShareAlike 4.0', license.url),
  }[license.spdx];
  if (!text) throw new Error(`${pkg}: no licence text for ${license.spdx}`);
  const file = `licenses/iconify-json-${set}.txt`;
  licence_files.set(
    file,
    `${name} (${set}), from the npm package ${pkg} ${package_version(pkg)}\nAuthor: ${author.name} ${author.url}\nLicence: ${license.title} (${license.spdx}), ${license.url}\n\n${text()}`,
  );
  return { file, spdx: license.spdx, author: author.name };
}

function licence_of_simple_icons() {
  const root = join(modules, 'simple-icons');
  const file = 'licenses/simple-icons.txt';
  licence_files.set(
    file,
    `simple-icons ${package_version('simple-icons')}, from the npm package simple-icons\nLicence: CC0-1.0 (the package's LICENSE.md and DISCLAIMER.md follow)\n\n${readFileSync(join(root, 'LICENSE.md'), 'utf8')}\n\n${readFileSync(join(root, 'DISCLAIMER.md'), 'utf8')}`,
  );
  return { file, spdx: 'CC0-1.0', author: 'Simple Icons contributors' };
}

const credits = [];
mkdirSync(join(out, 'sites'), { recursive: true });
mkdirSync(join(out, 'licenses'), { recursive: true });

for (const logo of logos) {
  let svg;
  let row;
  if (logo.monogram) {
    svg = monogram;
    row = { source: 'Kemrit (own drawing)', version: '—', icon: '“@” monogram tile', licence: 'Kemrit 项目自制素材', licence_file: '—', author: 'Kemrit', colour: grey };
  } else if (logo.simple) {
    const mark = (await import(join(modules, 'simple-icons', 'index.mjs')))[logo.simple];
    const colour = `#${mark.hex.toLowerCase()}`;
    svg = svg_text('0 0 24 24', 24, 24, colour, `<path fill="${colour}" d="${mark.path}"/>`);
    const lic = licence_of_simple_icons();
    row = { source: 'simple-icons', version: package_version('simple-icons'), icon: `${mark.title} (${mark.slug})`, licence: lic.spdx, licence_file: lic.file, author: lic.author, colour };
  } else {
    const icon = iconify_icon(logo.set, logo.icon);
    if (logo.stroke && /stroke-width=/.test(icon.body)) throw new Error(`${logo.set}:${logo.icon} sets its own stroke width`);
    svg = svg_text(`${icon.left} ${icon.top} ${icon.width} ${icon.height}`, icon.width, icon.height, grey, paint(icon.body, grey), logo.stroke);
    const lic = licence_of_iconify(logo.set);
    const named = icon.resolved === logo.icon ? logo.icon : `${logo.icon} (alias of ${icon.resolved})`;
    row = { source: `@iconify-json/${logo.set}`, version: package_version(`@iconify-json/${logo.set}`), icon: named, licence: lic.spdx, licence_file: lic.file, author: lic.author, colour: grey };
  }
  const format = logo.file.split('.').pop();
  const bytes = format === 'svg' ? Buffer.from(svg) : format === 'png' ? render_png(svg) : ico_of(render_png(svg));
  writeFileSync(join(out, logo.file), bytes);
  const change = logo.monogram
    ? 'drawn for Kemrit'
    : `painted ${row.colour}${logo.stroke ? `, lines ${logo.stroke} units wide` : ''}${format === 'svg' ? '' : `, rendered to a ${size} px PNG${format === 'ico' ? ' inside an ICO' : ''}`}`;
  credits.push({ ...row, file: logo.file, why: logo.why, change });
}

for (const [file, text] of licence_files) writeFileSync(join(out, file), text);

const cell = (text) => String(text).replace(/\|/g, '\\|');
writeFileSync(
  join(out, 'CREDITS.md'),
  `# Icon-set logos: credits

Written by ui/artwork/brands/build_logos.mjs from npm packages pinned in
ui/package-lock.json. Names and marks belong to their owners; they are shown
only to identify each icon set beside its name.

| File | Source package | Version | Icon | Licence | Author | Licence text | Why this artwork | Changes |
|---|---|---|---|---|---|---|---|---|
${credits
  .map((c) => `| ${[c.file, c.source, c.version, c.icon, c.licence, c.author, c.licence_file, c.why, c.change].map(cell).join(' | ')} |`)
  .join('\n')}
`,
);
console.log(credits.map((c) => `${c.file}: ${c.source} ${c.version} ${c.icon}`).join('\n'));
