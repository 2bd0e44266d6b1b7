import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { expect, it } from 'vitest';

// The page's dependency rule: app → features → shared / lib / shell, never
// from one feature into another, and lib is plain functions without React.
const src = dirname(fileURLToPath(import.meta.url));

function* sources(folder) {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) yield* sources(path);
    else if (/\.(js|jsx)$/.test(entry.name) && !/\.test\.jsx?$/.test(entry.name)) yield path;
  }
}

function layer(path) {
  const [top, second] = relative(src, path).split(/[\\/]/);
  return top === 'features' ? `features/${second}` : top;
}

const allowed = {
  app: ['app', 'features/*', 'shared', 'lib', 'shell'],
  feature: ['shared', 'lib', 'shell'],
  shared: ['shared', 'lib', 'shell'],
  lib: ['lib'],
  shell: ['shell'],
};

it('imports follow app → features → shared/lib/shell', () => {
  const broken = [];
  for (const file of sources(src)) {
    const from = layer(file);
    if (from === 'test' || from === 'main.jsx') continue;
    const text = readFileSync(file, 'utf8');
    for (const match of text.matchAll(/(?:\bfrom\s*|\bimport\s*\(?\s*)['"]([^'"]+)['"]/g)) {
      const spec = match[1];
      if (!spec.startsWith('.')) {
        if (from === 'lib' && /^react/.test(spec)) broken.push(`${relative(src, file)} → ${spec}`);
        continue;
      }
      const to = layer(resolve(dirname(file), spec));
      const rules = from.startsWith('features/') ? [from, ...allowed.feature] : allowed[from];
      const ok = rules.some((rule) => rule === to || (rule === 'features/*' && to.startsWith('features/')));
      if (!ok) broken.push(`${relative(src, file)} → ${spec}`);
    }
  }
  expect(broken).toEqual([]);
});
