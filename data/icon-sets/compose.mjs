// Builds the embedded Iconify documents from the pinned @iconify-json packages.
// The packages ship the icons and the set's metadata as two files; the
// application reads one complete document whose "info" member holds the metadata,
// so both are joined here. Run `npm ci` in this folder first.
//   node compose.mjs          write <prefix>.json next to this script
//   node compose.mjs --check  exit 1 when a written document differs from the packages
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const prefixes = ['eva', 'lucide', 'ic', 'mingcute', 'tabler', 'uil', 'ant-design'];
const check = process.argv.includes('--check');
let stale = 0;

for (const prefix of prefixes) {
  const pkg = join(here, 'node_modules', '@iconify-json', prefix);
  const icons = JSON.parse(readFileSync(join(pkg, 'icons.json'), 'utf8'));
  const info = JSON.parse(readFileSync(join(pkg, 'info.json'), 'utf8'));
  delete info.prefix;
  const doc = { prefix: icons.prefix, info };
  for (const [key, value] of Object.entries(icons)) if (key !== 'prefix') doc[key] = value;
  const text = JSON.stringify(doc) + '\n';
  const out = join(here, `${prefix}.json`);
  if (check) {
    if (!existsSync(out) || readFileSync(out, 'utf8') !== text) {
      console.error(`${prefix}.json differs from @iconify-json/${prefix}`);
      stale++;
    }
  } else {
    writeFileSync(out, text);
  }
  const aliases = Object.keys(icons.aliases ?? {}).length;
  console.log(`${prefix}: ${Object.keys(icons.icons).length} icons, ${aliases} aliases`);
}
process.exit(stale ? 1 : 0);
