// The thirteen icon-set logos the page names: present, in the format their
// path names, decodable, painted with a fixed colour, and credited.
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { describe, expect, it } from 'vitest';

const ui = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const brands = join(ui, 'public', 'brands');

// The page's featured_icon_sets and site_logo_files.
const logos = [
  'eva.svg', 'lucide.svg', 'ic.svg', 'mingcute.ico', 'tabler.ico', 'uil.svg',
  'sites/basil.ico', 'sites/ant-design.png', 'sites/arcticons.png', 'sites/bi.png',
  'sites/at-icons.png', 'sites/akar-icons.svg', 'sites/bitcoin-icons.png',
];

const crc_table = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes) => {
  let c = 0xffffffff;
  for (const b of bytes) c = crc_table[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};

// Decodes an 8-bit RGBA or RGB PNG fully (chunk CRCs, inflate, unfiltering)
// and answers its size and how many pixels are not fully transparent.
function decode_png(bytes) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (!bytes.subarray(0, 8).equals(signature)) throw new Error('no PNG signature');
  let at = 8;
  let header = null;
  const data = [];
  for (;;) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (crc32(bytes.subarray(at + 4, at + 8 + length)) !== bytes.readUInt32BE(at + 8 + length)) throw new Error(`bad CRC in ${type}`);
    if (type === 'IHDR') header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9], interlace: body[12] };
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
    if (type === 'IEND') break;
  }
  if (at !== bytes.length) throw new Error('bytes after IEND');
  const channels = { 2: 3, 6: 4 }[header.colour];
  if (header.depth !== 8 || !channels || header.interlace) throw new Error(`unexpected PNG kind ${JSON.stringify(header)}`);
  const raw = inflateSync(Buffer.concat(data));
  const stride = header.width * channels;
  if (raw.length !== header.height * (stride + 1)) throw new Error('pixel data of the wrong length');
  const pixels = Buffer.alloc(header.height * stride);
  for (let y = 0; y < header.height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const value = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      const predicted = [0, a, b, (a + b) >> 1, paeth][filter];
      if (predicted === undefined) throw new Error(`unknown filter ${filter}`);
      pixels[y * stride + x] = (value + predicted) & 0xff;
    }
  }
  let painted = 0;
  for (let i = 0; i < pixels.length; i += channels) if (channels === 3 || pixels[i + 3] > 0) painted++;
  return { width: header.width, height: header.height, painted };
}

function read_ico(bytes) {
  const field = { reserved: bytes.readUInt16LE(0), type: bytes.readUInt16LE(2), count: bytes.readUInt16LE(4), width: bytes[6], height: bytes[7], colours: bytes[8], zero: bytes[9], planes: bytes.readUInt16LE(10), bits: bytes.readUInt16LE(12), length: bytes.readUInt32LE(14), offset: bytes.readUInt32LE(18) };
  return { field, png: bytes.subarray(22) };
}

describe('icon-set logos', () => {
  it('are exactly the thirteen files the page names', () => {
    const images = (dir) => readdirSync(join(brands, dir)).filter((f) => /\.(svg|png|ico)$/.test(f)).map((f) => (dir ? `${dir}/${f}` : f));
    expect([...images(''), ...images('sites')].sort()).toEqual([...logos].sort());
  });

  it.each(logos.filter((f) => f.endsWith('.png')))('%s is a decodable 64 px PNG with something drawn', (file) => {
    const png = decode_png(readFileSync(join(brands, file)));
    expect([png.width, png.height]).toEqual([64, 64]);
    expect(png.painted).toBeGreaterThan(200);
  });

  it.each(logos.filter((f) => f.endsWith('.ico')))('%s is one PNG behind the 22-byte icon header', (file) => {
    const bytes = readFileSync(join(brands, file));
    const { field, png } = read_ico(bytes);
    expect(field).toEqual({ reserved: 0, type: 1, count: 1, width: 64, height: 64, colours: 0, zero: 0, planes: 1, bits: 32, length: bytes.length - 22, offset: 22 });
    const image = decode_png(png);
    expect([image.width, image.height]).toEqual([64, 64]);
    expect(image.painted).toBeGreaterThan(200);
  });

  it.each(logos.filter((f) => f.endsWith('.svg')))('%s is a strict, self-contained SVG in a fixed colour', (file) => {
    const text = readFileSync(join(brands, file), 'utf8');
    const doc = new DOMParser().parseFromString(text, 'image/svg+xml');
    const root = doc.documentElement;
    expect(doc.getElementsByTagName('parsererror')).toHaveLength(0);
    expect([root.localName, root.namespaceURI]).toEqual(['svg', 'http://www.w3.org/2000/svg']);
    expect(root.getAttribute('viewBox')).toMatch(/^-?[\d.]+ -?[\d.]+ [\d.]+ [\d.]+$/);
    expect(root.getAttribute('fill')).toMatch(/^#[0-9a-f]{6}$/);
    expect(text).not.toMatch(/currentColor|<script|<image|<foreignObject|href=|url\(|var\(/i);
    expect(root.getElementsByTagName('*').length).toBeGreaterThan(0);
  });

  it('are each credited with a pinned package, its version and licence', () => {
    const lock = JSON.parse(readFileSync(join(ui, 'package-lock.json'), 'utf8')).packages;
    const pinned = JSON.parse(readFileSync(join(ui, 'package.json'), 'utf8')).devDependencies;
    const rows = readFileSync(join(brands, 'CREDITS.md'), 'utf8')
      .split('\n')
      .filter((line) => /^\| [^-F]/.test(line))
      .map((line) => line.slice(2, -2).split(' | '));
    expect(rows.map((r) => r[0]).sort()).toEqual([...logos].sort());
    for (const [file, source, version, icon, licence, , licence_file] of rows) {
      expect(icon.trim(), file).not.toBe('');
      expect(licence.trim(), file).not.toBe('');
      if (file === 'sites/at-icons.png') {
        expect(source).toMatch(/Kemrit/);
        continue;
      }
      expect(pinned[source], `${file}: ${source} pinned exactly in package.json`).toBe(version);
      expect(lock[`node_modules/${source}`]?.version, `${file}: ${source} in the lock file`).toBe(version);
      expect(existsSync(join(brands, licence_file)), `${file}: ${licence_file}`).toBe(true);
    }
  });
});
