import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { build_icon_svg, svg_to_jsx } from '../../lib/svg/icon_svg.js';
import { deferred, install_fake_shell } from '../../test/fake_shell.js';
import { make_icon, reset_page, search_answer, stub_layout, type_into } from '../../test/icon_fixtures.js';
import { by_label, click, key, render, settle } from '../../test/render.jsx';
import { split_aliases } from './AliasEditor.jsx';
import { typed_stroke } from './StrokeControl.jsx';

const FILL_BODY = '<path fill="currentColor" d="M4 4h16v16H4z"/>';
const ICONS = [
  make_icon(1),
  make_icon(2),
  make_icon(3, 'uil', 'bolt', FILL_BODY),
  make_icon(4, 'uil', 'moon', FILL_BODY),
  make_icon(5, 'tabler', 'square', FILL_BODY),
];

let mounted = null;
async function start(handlers = {}) {
  vi.resetModules();
  localStorage.setItem('kemrit.lang', 'zh');
  const shell = install_fake_shell({
    libraries: () => [],
    search: () => search_answer(ICONS),
    icon_aliases: () => [],
    record_library_use: () => null,
    record_recent_icon: () => null,
    'plugin:clipboard-manager|write_text': () => null,
    ...handlers,
  });
  const { default: App } = await import('../../app/App.jsx');
  mounted = await render(<App />);
  await settle();
  await eventually(() => expect(document.querySelectorAll('.icon-card')).toHaveLength(ICONS.length));
  return shell;
}

const eventually = (check) => vi.waitFor(check, { timeout: 15000, interval: 10 });
const select = (id) => click(document.querySelector(`.icon-card[data-icon-id="${id}"]`));
const panel = () => document.querySelector('.detail-panel');
const button_text = (text) => [...panel().querySelectorAll('button')].find((b) => b.textContent === text);
const pressed = (group) => [...by_label(panel(), group).querySelectorAll('button[aria-pressed="true"]')].map((b) => b.textContent);
const toast_text = () => document.querySelector('[role="status"]')?.textContent ?? '';
const clipboard = (shell) => shell.calls_of('plugin:clipboard-manager|write_text').map((a) => a.text);

beforeEach(stub_layout);
afterEach(async () => {
  await reset_page(mounted);
  mounted = null;
});

describe('panel', () => {
  it('shows the icon, its set and licence, and toggles the star', async () => {
    const shell = await start({ favorite: () => null });
    await select(2);
    expect(panel().querySelector('.detail-name').textContent).toBe('icon-2');
    expect(panel().querySelector('.detail-source').textContent).toBe('Tabler Icons · MIT');
    const libraries_before = shell.calls_of('libraries').length;
    await click(button_text('收藏'));
    await eventually(() => expect(button_text('已收藏')?.getAttribute('aria-pressed')).toBe('true'));
    expect(shell.calls_of('favorite')).toEqual([{ id: 2, value: true }]);
    expect(shell.calls_of('libraries').length).toBe(libraries_before + 1);
    expect(button_text('加入项目').disabled).toBe(false);
    await click(panel().querySelector('[data-detail-collapse]'));
    expect(panel()).toBeNull();
  });

  it('starts afresh for each icon: the alias disclosure closed, a half-typed colour gone', async () => {
    await start();
    await select(1);
    const first = panel();
    panel().querySelector('.alias-disclosure').open = true;
    await type_into(by_label(panel(), 'HEX 色值'), '#12');
    await select(2);
    expect(panel()).not.toBe(first);
    expect(panel().querySelector('.detail-name').textContent).toBe('icon-2');
    expect(panel().querySelector('.alias-disclosure').open).toBe(false);
    expect(by_label(panel(), 'HEX 色值').value).toBe('#242725');
  });

  it('keeps the preview background and the size; 20 from the strip is stored but not kept over a restart', async () => {
    await start();
    await select(1);
    await click(by_label(panel(), '深色底板'));
    expect(panel().querySelector('.preview').className).toBe('preview preview--dark');
    expect(localStorage.getItem('kemrit-pref-preview-bg')).toBe('dark');
    await click(panel().querySelector('[title="切换导出尺寸为 20px"]'));
    expect(localStorage.getItem('kemrit-pref-size')).toBe('20');
    expect(pressed('导出尺寸')).toEqual([]);
    await click(button_text('128 px'));
    expect(pressed('导出尺寸')).toEqual(['128 px']);
    expect(panel().querySelector('.preview-image').getAttribute('src')).toContain(encodeURIComponent('width="76" height="76"'));
    localStorage.setItem('kemrit-pref-size', '20');
    await mounted.unmount();
    mounted = null;
    await start();
    await select(1);
    expect(pressed('导出尺寸')).toEqual(['48 px']);
    expect(panel().querySelector('.preview').className).toBe('preview preview--dark');
  });

  it('offers the formats of the set, and returns to SVG when the set changes', async () => {
    await start();
    await select(3);
    expect([...by_label(panel(), '下载格式').querySelectorAll('button')].map((b) => b.textContent)).toEqual(['SVG', 'PNG', 'ICO']);
    await click(button_text('ICO'));
    expect(button_text('导出 ICO')).not.toBeUndefined();
    await select(4);
    expect(pressed('下载格式')).toEqual(['ICO']);
    await select(5);
    expect([...by_label(panel(), '下载格式').querySelectorAll('button')].map((b) => b.textContent)).toEqual(['SVG', 'PNG']);
    expect(pressed('下载格式')).toEqual(['SVG']);
    await select(3);
    expect(pressed('下载格式')).toEqual(['SVG']);
  });
});

describe('stroke width', () => {
  it.each([
    ['', { width: null }],
    ['  ', { width: null }],
    ['0.25', { width: 0.25 }],
    ['1.237', { width: 1.24 }],
    ['8', { width: 8 }],
    ['0.2', undefined],
    ['8.5', undefined],
    ['abc', undefined],
    ['Infinity', undefined],
  ])('typed %j → %j', (text, expected) => expect(typed_stroke(text)).toEqual(expected));

  it('belongs to the icon it was chosen for and only shows for icons with strokes', async () => {
    const shell = await start();
    await select(5);
    expect(by_label(panel(), '线条粗细')).toBeNull();
    await select(1);
    expect(pressed('线条粗细')).toEqual(['原样']);
    await click(button_text('2 px'));
    expect(panel().querySelector('.stroke-value').textContent).toBe('2 px');
    await click(button_text('复制 SVG'));
    await select(2);
    expect(pressed('线条粗细')).toEqual(['原样']);
    await click(button_text('复制 SVG'));
    await select(1);
    expect(pressed('线条粗细')).toEqual(['2 px']);
    await eventually(() => expect(clipboard(shell)).toHaveLength(2));
    // 2 px at size 48 on a 24 × 24 icon is 1 in its own units
    expect(clipboard(shell)[0]).toBe(build_icon_svg(ICONS[0], '#242725', 48, 2));
    expect(clipboard(shell)[0]).toContain('stroke-width="1"');
    expect(clipboard(shell)[1]).toBe(build_icon_svg(ICONS[1], '#242725', 48));
    await type_into(by_label(panel(), '自定义'), '3.5');
    expect(panel().querySelector('.stroke-value').textContent).toBe('3.5 px');
    await type_into(by_label(panel(), '自定义'), '');
    expect(pressed('线条粗细')).toEqual(['原样']);
  });
});

describe('copies and exports', () => {
  it('copies JSX and Vue with currentColor when the option is on', async () => {
    const shell = await start();
    await select(1);
    await click(panel().querySelector('.current-color-option input'));
    expect(localStorage.getItem('kemrit-use-current-color')).toBe('1');
    await click(button_text('JSX'));
    await eventually(() => expect(toast_text()).toBe('已复制 JSX 代码'));
    await click(button_text('Vue'));
    await eventually(() => expect(toast_text()).toBe('已复制 VUE 代码'));
    const svg = build_icon_svg(ICONS[0], 'currentColor', 48);
    expect(clipboard(shell)).toEqual([svg_to_jsx(svg), `<template>\n  ${svg}\n</template>`]);
    expect(clipboard(shell)[0]).toContain('fill="currentColor" color="currentColor"');
    expect(clipboard(shell)[0]).toContain('strokeWidth="2"');
    expect(shell.calls_of('record_library_use')).toEqual([
      { prefix: 'tabler', action: 'copy' },
      { prefix: 'tabler', action: 'copy' },
    ]);
  });

  it('exports at the path the save dialog returns, with the chosen colour; a cancelled dialog does nothing', async () => {
    let picked = null;
    const shell = await start({
      'plugin:dialog|save': () => picked,
      'plugin:fs|write_text_file': () => null,
    });
    localStorage.setItem('kemrit-use-current-color', '1');
    await select(2);
    await click(button_text('导出 SVG'));
    await eventually(() => expect(button_text('导出 SVG').disabled).toBe(false));
    expect(shell.calls_of('plugin:dialog|save')).toEqual([
      { options: { defaultPath: 'tabler-icon-2.svg', filters: [{ name: 'SVG', extensions: ['svg'] }] } },
    ]);
    expect(shell.calls_of('plugin:fs|write_text_file')).toEqual([]);
    expect(toast_text()).toBe('');
    picked = '/home/u/icons/mine.svg';
    await click(button_text('导出 SVG'));
    await eventually(() => expect(toast_text()).toBe('SVG 已导出'));
    expect(shell.calls_of('plugin:fs|write_text_file')).toEqual([{ path: picked, data: build_icon_svg(ICONS[1], '#242725', 48) }]);
    expect(shell.calls_of('record_library_use')).toEqual([{ prefix: 'tabler', action: 'export' }]);
    expect(shell.calls_of('record_recent_icon')).toEqual([{ iconId: 2 }]);
  });

  it('shows a failed export in the banner and is ready again', async () => {
    await start({ 'plugin:dialog|save': () => '/x.svg', 'plugin:fs|write_text_file': () => Promise.reject('/x.svg: Permission denied') });
    await select(2);
    await click(button_text('导出 SVG'));
    await eventually(() => expect(document.querySelector('[role="alert"] .error-text')?.textContent).toBe('/x.svg: Permission denied'));
    expect(button_text('导出 SVG').disabled).toBe(false);
    expect(toast_text()).toBe('');
  });
});

describe('colour', () => {
  const hex_field = () => by_label(panel(), 'HEX 色值');

  it('takes three or six digits on Enter, marks anything else, and drops it on leaving', async () => {
    await start();
    await select(1);
    expect(hex_field().value).toBe('#242725');
    await type_into(hex_field(), 'ABC');
    await key(hex_field(), { key: 'Enter' });
    expect(hex_field().value).toBe('#AABBCC');
    expect(localStorage.getItem('kemrit-pref-color')).toBe('#aabbcc');
    await type_into(hex_field(), '#12345');
    await key(hex_field(), { key: 'Enter' });
    expect(panel().querySelector('[role="alert"]').textContent).toBe('请输入 3 位或 6 位 HEX 色值。');
    expect(hex_field().value).toBe('#12345');
    await act(async () => hex_field().dispatchEvent(new FocusEvent('focusout', { bubbles: true })));
    expect(hex_field().value).toBe('#AABBCC');
    expect(panel().querySelector('[role="alert"]')).toBeNull();
    await type_into(hex_field(), '123');
    const escape = await key(hex_field(), { key: 'Escape' });
    expect(escape.defaultPrevented).toBe(true);
    expect(hex_field().value).toBe('#AABBCC');
    expect(panel()).not.toBeNull();
  });

  it('presses the matching preset, saves brand colours but not presets, removes them with a right click', async () => {
    await start();
    await select(1);
    await click(by_label(panel(), '设为科技蓝 #2563EB'));
    expect(by_label(panel(), '设为科技蓝 #2563EB').getAttribute('aria-pressed')).toBe('true');
    await click(by_label(panel(), '收藏当前颜色为品牌色'));
    expect(localStorage.getItem('kemrit-brand-colors')).toBeNull();
    await type_into(hex_field(), '#0a0B0c');
    await key(hex_field(), { key: 'Enter' });
    await click(by_label(panel(), '收藏当前颜色为品牌色'));
    await click(by_label(panel(), '收藏当前颜色为品牌色'));
    expect(JSON.parse(localStorage.getItem('kemrit-brand-colors'))).toEqual(['#0a0b0c']);
    const brand = by_label(panel(), '自定义品牌色 #0A0B0C（右键移除）');
    expect(brand.title).toBe('自定义色 #0A0B0C（右键移除）');
    await act(async () => brand.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true })));
    expect(JSON.parse(localStorage.getItem('kemrit-brand-colors'))).toEqual([]);
  });
});

describe('aliases', () => {
  it.each([
    ['A、B, ,C', ['A', 'B', ' ', 'C']],
    ['开单，销售单；单据;x\ny', ['开单', '销售单', '单据', 'x', 'y']],
    ['', ['']],
    ['、a', ['', 'a']],
  ])('%j is sent as %j', (text, labels) => expect(split_aliases(text)).toEqual(labels));

  it('loads the labels of the shown icon only, saves them and reloads the lists', async () => {
    const first = deferred();
    const shell = await start({
      icon_aliases: ({ id }) => (id === 1 ? first.promise : ['开单', '销售单']),
      set_icon_aliases: () => null,
    });
    await select(1);
    const field = () => panel().querySelector('.alias-editor input');
    expect(field().disabled).toBe(true);
    await select(2);
    await eventually(() => expect(field().value).toBe('开单、销售单'));
    await act(async () => first.resolve(['旧']));
    await settle();
    expect(field().value).toBe('开单、销售单');
    await type_into(field(), 'A、B, ,C');
    const libraries_before = shell.calls_of('libraries').length;
    await act(async () => panel().querySelector('.alias-editor').dispatchEvent(new Event('submit', { bubbles: true, cancelable: true })));
    await eventually(() => expect(panel().querySelector('.alias-status')?.textContent).toBe('别名已保存'));
    expect(shell.calls_of('set_icon_aliases')).toEqual([{ id: 2, labels: ['A', 'B', ' ', 'C'] }]);
    expect(shell.calls_of('libraries').length).toBe(libraries_before + 1);
  });

  it('shows its own failures and stays closed to edits when the labels cannot be read', async () => {
    await start({ icon_aliases: () => Promise.reject('no such icon') });
    await select(1);
    await eventually(() => expect(panel().querySelector('.alias-status')?.textContent).toBe('no such icon'));
    expect(panel().querySelector('.alias-editor input').disabled).toBe(true);
    expect(document.querySelector('[role="alert"] .error-text')).toBeNull();
  });
});
