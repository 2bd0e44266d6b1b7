// A real MCP client (the official TypeScript SDK) talks to `vellox --mcp`
// over standard input and output, on a database seeded with the built-in sets.
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const buildDir = process.env.KEMRIT_BUILD_DIR ?? path.join(here, '..', '..', 'build');
const folder = mkdtempSync(path.join(tmpdir(), 'kemrit-mcp-client-'));
const db = path.join(folder, 'icons.sqlite');
let client;

const ITEM_KEYS = ['id', 'library', 'libraryName', 'name', 'style', 'svg'];
const SVG_START = /^<svg xmlns="http:\/\/www\.w3\.org\/2000\/svg" viewBox="0 0 \d+ \d+" width="24" height="24" fill="currentColor">/;

before(async () => {
  execFileSync(path.join(buildDir, 'kemrit-dbtool'), [db, 'seed'], { stdio: 'pipe' });
  execFileSync('sqlite3', [db, `
    INSERT INTO projects(id,name) VALUES(1,'官网改版');
    INSERT INTO project_assets VALUES(1,'icon:lucide/house','House','icon','<svg xmlns="http://www.w3.org/2000/svg"/>','ISC','Lucide');`]);
  const env = { ...process.env, KEMRIT_DB_PATH: db };
  client = new Client({ name: 'kemrit-e2e', version: '1.0.0' });
  await client.connect(new StdioClientTransport({ command: path.join(buildDir, 'vellox'), args: ['--mcp'], env }));
});

after(async () => {
  await client?.close();
  rmSync(folder, { recursive: true, force: true });
});

// The tool's output: the text of a successful result, parsed.
async function output(name, args = {}) {
  const result = await client.callTool({ name, arguments: args });
  assert.equal(result.isError, undefined, `${name} failed: ${JSON.stringify(result)}`);
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, 'text');
  return JSON.parse(result.content[0].text);
}

test('the handshake names the server', () => {
  assert.deepEqual(client.getServerVersion(), { name: 'kemrit-mcp', version: '0.2.4' });
  assert.deepEqual(client.getServerCapabilities(), { tools: {} });
});

test('four tools are listed', async () => {
  const { tools } = await client.listTools();
  assert.deepEqual(tools.map((t) => t.name), ['search_icons', 'list_libraries', 'list_projects', 'get_project_assets']);
  assert.deepEqual(tools[0].inputSchema.required, ['query']);
  assert.deepEqual(tools[3].inputSchema.required, ['project_id']);
});

test('search_icons finds 首页 as home icons', async () => {
  const found = await output('search_icons', { query: '首页' });
  assert.ok(found.total > 0);
  assert.ok(found.items.length > 0 && found.items.length <= 12);
  for (const item of found.items) {
    assert.deepEqual(Object.keys(item), ITEM_KEYS);
    assert.match(item.svg, SVG_START);
    assert.ok(item.svg.endsWith('</svg>'));
  }
  assert.ok(found.items.slice(0, 3).every((item) => /home|house/.test(item.name)),
    found.items.map((item) => `${item.library}:${item.name}`).join(' '));
});

test('search_icons puts arrow-left first for "arrow left"', async () => {
  const found = await output('search_icons', { query: 'arrow left', limit: 50 });
  assert.equal(found.items.length, 50);
  assert.equal(found.items[0].name, 'arrow-left');
  const oneSet = await output('search_icons', { query: 'arrow left', library: 'lucide', style: 'line' });
  assert.ok(oneSet.items.length > 0);
  assert.ok(oneSet.items.every((item) => item.library === 'lucide' && item.style === 'line'));
});

test('a bad style is a failed tool call, not a protocol error', async () => {
  const result = await client.callTool({ name: 'search_icons', arguments: { query: 'home', style: 'Line' } });
  assert.deepEqual(result, { content: [{ type: 'text', text: 'Invalid icon style' }], isError: true });
});

test('list_libraries lists the six built-in sets', async () => {
  const libraries = await output('list_libraries');
  assert.deepEqual(libraries.map((l) => l.prefix).sort(), ['eva', 'ic', 'lucide', 'mingcute', 'tabler', 'uil']);
  for (const library of libraries) {
    assert.deepEqual(Object.keys(library), ['count', 'fillCount', 'license', 'lineCount', 'name', 'prefix', 'url']);
    assert.ok(library.count > 0);
  }
});

test('projects and their assets', async () => {
  assert.deepEqual(await output('list_projects'), [{ id: 1, name: '官网改版' }]);
  assert.deepEqual(await output('get_project_assets', { project_id: 1 }), [{
    key: 'icon:lucide/house', kind: 'icon', license: 'ISC', source: 'Lucide',
    svg: '<svg xmlns="http://www.w3.org/2000/svg"/>', title: 'House',
  }]);
  const missing = await client.callTool({ name: 'get_project_assets', arguments: {} });
  assert.deepEqual(missing, { content: [{ type: 'text', text: '缺少 project_id' }], isError: true });
});

test('ping', async () => {
  assert.deepEqual(await client.ping(), {});
});
