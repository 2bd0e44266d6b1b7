import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { backed_up_keys } from '../../shared/storage_keys.js';
import { start_app, stop_app } from '../../test/app_page.jsx';
import { FAKE_FACTS } from '../../test/fake_shell.js';
import { make_icon, search_answer, stub_layout } from '../../test/icon_fixtures.js';
import { by_label, click, settle } from '../../test/render.jsx';
import { backup_file_name, feedback_link, home_address, mcp_snippet, restorable_prefs } from './settings_logic.js';

const SETS = [{ prefix: 'lucide', name: 'Lucide', license: 'ISC', url: '', count: 2055, lineCount: 2055, fillCount: 0 }];
const UPDATE = {
  currentVersion: '0.2.4',
  latestVersion: '0.3.0',
  hasUpdate: true,
  downloadUrl: 'https://kemrit.vellox-labs.com/download/0.3.0',
  homepageUrl: 'https://kemrit.vellox-labs.com/',
  notes: ['一', '二', '三', '四', '五'],
  releasedAt: '2026-12-01',
};

function start(handlers = {}, { language = 'zh' } = {}) {
  return start_app({
    libraries: () => SETS,
    search: () => search_answer([make_icon(1)]),
    check_library_update: () => false,
    open_external_url: () => null,
    set_global_shortcut: () => null,
    'plugin:clipboard-manager|write_text': () => null,
    ...handlers,
  }, { language });
}

const eventually = (check) => vi.waitFor(check, { timeout: 15000, interval: 10 });
const settings = () => document.querySelector('[role="dialog"][aria-label="使用说明"]');
const button = (text) => [...settings().querySelectorAll('button')].find((b) => b.textContent.includes(text));
const toast_text = () => document.querySelector('[role="status"]')?.textContent ?? '';
const banner_text = () => settings()?.querySelector('[role="alert"] .error-text')?.textContent ?? '';
async function open_settings() {
  await click(document.querySelector('nav.workspace-rail button[aria-label^="设置与数据备份"]'));
  expect(settings()).not.toBeNull();
}
async function choose(select, value) {
  await act(async () => {
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

beforeEach(stub_layout);

afterEach(async () => {
  await stop_app();
  delete process.env.TZ;
});

describe('settings rules', () => {
  it('ends the home address with exactly one "/" before the feedback query', () => {
    const cases = [
      ['https://kemrit.vellox-labs.com/', '0.2.4', 'https://kemrit.vellox-labs.com/?feedback=1&v=0.2.4'],
      ['https://kemrit.vellox-labs.com', '0.2.4', 'https://kemrit.vellox-labs.com/?feedback=1&v=0.2.4'],
      ['https://kemrit.vellox-labs.com//', '0.2.4', 'https://kemrit.vellox-labs.com/?feedback=1&v=0.2.4'],
      ['https://kemrit-apps.pages.dev/about/', '1.0.0-beta+2 x', 'https://kemrit-apps.pages.dev/about/?feedback=1&v=1.0.0-beta%2B2%20x'],
    ];
    for (const [home, version, link] of cases) expect(feedback_link(home, version)).toBe(link);
    expect(home_address(null, 'https://site/')).toBe('https://site/');
    expect(home_address({ homepageUrl: '' }, 'https://site/')).toBe('https://site/');
    expect(home_address({ homepageUrl: 'https://site/x' }, 'https://site/')).toBe('https://site/x');
  });

  it('writes the MCP snippet as JSON indented by two spaces, escaping any path', () => {
    expect(mcp_snippet('/opt/kemrit/vellox')).toBe(
      '{\n  "mcpServers": {\n    "kemrit": {\n      "command": "/opt/kemrit/vellox",\n      "args": [\n        "--mcp"\n      ]\n    }\n  }\n}',
    );
    const odd = '/home/a "b"\\c/用户/vellox';
    expect(JSON.parse(mcp_snippet(odd)).mcpServers.kemrit).toEqual({ command: odd, args: ['--mcp'] });
  });

  it('restores only the four backed-up keys, and only text values', () => {
    const cases = [
      [{}, []],
      [null, []],
      [['kemrit-brand-colors'], []],
      [{ 'kemrit-brand-colors': '["#112233"]' }, [['kemrit-brand-colors', '["#112233"]']]],
      [{ 'kemrit.lang': 'en', 'kemrit-theme': 'dark', evil: 'x', __proto__: { 'kemrit-brand-colors': 'inherited' } }, []],
      [{ 'kemrit-icon-library-order': ['eva'], 'kemrit-illustration-library-names': 7 }, []],
      [
        { 'kemrit-illustration-library-order': '["a"]', 'kemrit-illustration-library-names': '{}', 'vellox-view': 'grid' },
        [
          ['kemrit-illustration-library-order', '["a"]'],
          ['kemrit-illustration-library-names', '{}'],
        ],
      ],
    ];
    for (const [prefs, kept] of cases) expect(restorable_prefs(prefs, backed_up_keys), JSON.stringify(prefs)).toEqual(kept);
  });

  it('names a backup by the date in UTC', () => {
    process.env.TZ = 'Asia/Shanghai';
    // 2026-03-01 01:00 in Shanghai is still 2026-02-28 in UTC
    expect(backup_file_name(new Date(2026, 2, 1, 1, 0))).toBe('kemrit-backup-2026-02-28.sqlite');
    expect(backup_file_name(new Date(2026, 2, 1, 8, 0))).toBe('kemrit-backup-2026-03-01.sqlite');
  });
});

describe('settings dialog', () => {
  it('switches the language, and changes the global shortcut or shows why not', async () => {
    let refuse = false;
    const shell = await start({ set_global_shortcut: () => (refuse ? Promise.reject('快捷键已被占用') : null), get_global_shortcut: () => 'alt+i' });
    await open_settings();
    const shortcut = by_label(settings(), '全局呼出快捷键');
    await eventually(() => expect(shortcut.value).toBe('alt+i'));
    expect([...shortcut.options].map((o) => o.textContent)).toEqual(['⌥ Space（默认）', '⌥ I', '⌘ ⇧ I', '关闭']);
    await choose(shortcut, 'off');
    await eventually(() => expect(toast_text()).toContain('已关闭全局快捷键'));
    expect(shell.calls_of('set_global_shortcut')).toEqual([{ preset: 'off' }]);
    expect(shortcut.value).toBe('off');
    refuse = true;
    await choose(shortcut, 'cmd+shift+i');
    await eventually(() => expect(banner_text()).toBe('快捷键已被占用'));
    expect(shortcut.value).toBe('off');

    await choose(by_label(settings(), '界面语言'), 'en');
    expect(settings().querySelector('h2').textContent).toBe('Settings & Backup');
    expect([...by_label(settings(), 'Global Shortcut').options].map((o) => o.textContent)).toEqual(['⌥ Space (Default)', '⌥ I', '⌘ ⇧ I', 'Off']);
    expect(localStorage.getItem('kemrit.lang')).toBe('en');
  });

  it('keeps a pick when the dialog renders again before its change event', async () => {
    const shell = await start({ check_app_update: () => ({ ...UPDATE }), get_global_shortcut: () => 'alt+i' });
    await open_settings();
    const language = by_label(settings(), '界面语言');
    const shortcut = by_label(settings(), '全局呼出快捷键');
    await eventually(() => expect(shortcut.value).toBe('alt+i'));
    // Picked, then a native answer renders the dialog again (the update
    // banner) before the change events arrive.
    language.value = 'en';
    shortcut.value = 'off';
    await click(button('检查更新'));
    await eventually(() => expect(settings().querySelector('.update-banner')).not.toBeNull());
    await act(async () => {
      shortcut.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await eventually(() => expect(toast_text()).toContain('已关闭全局快捷键'));
    expect(shell.calls_of('set_global_shortcut')).toEqual([{ preset: 'off' }]);
    await act(async () => {
      language.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(settings().querySelector('h2').textContent).toBe('Settings & Backup');
    expect(localStorage.getItem('kemrit.lang')).toBe('en');
    expect(by_label(settings(), 'Interface Language').value).toBe('en');
    expect(by_label(settings(), 'Global Shortcut').value).toBe('off');
  });

  it('writes a version published with a leading "v" with one "v" only', async () => {
    await start({ check_app_update: () => ({ ...UPDATE, latestVersion: 'v0.3.0' }) });
    await open_settings();
    await click(button('检查更新'));
    await eventually(() => expect(toast_text()).toContain('发现新版本 v0.3.0'));
    expect(toast_text()).not.toContain('vv');
    expect(settings().querySelector('.update-banner strong').textContent).toBe('发现新版本 v0.3.0 · 2026-12-01');
    expect(button('下载新版').textContent).toBe('下载新版 v0.3.0');
    const rail_button = by_label(document, '设置与数据备份 (v0.3.0)');
    expect(rail_button?.title).toBe('设置与数据备份 · v0.3.0');
  });

  it('checks for a new version, shows it, and opens only allowed links', async () => {
    let answer = { ...UPDATE, hasUpdate: false, latestVersion: '0.2.4' };
    const shell = await start({
      check_app_update: () => answer,
      open_external_url: ({ url }) => (url.includes('evil') ? Promise.reject('仅支持打开Kemrit官网链接') : null),
    });
    await open_settings();
    expect(settings().querySelector('.version-tag').textContent).toBe('v0.2.4');
    // before any answer, the links fall back to the site the native allow-list opens
    await click(button('访问官网'));
    await click(button('问题反馈'));
    expect(shell.calls_of('open_external_url')).toEqual([
      { url: FAKE_FACTS.siteRoot },
      { url: `${FAKE_FACTS.siteRoot}?feedback=1&v=0.2.4` },
    ]);
    await click(button('检查更新'));
    await eventually(() => expect(toast_text()).toContain('当前已是最新版本 v0.2.4'));
    answer = UPDATE;
    await click(button('检查更新'));
    await eventually(() => expect(toast_text()).toContain('发现新版本 v0.3.0'));
    expect(settings().querySelector('.update-banner strong').textContent).toBe('发现新版本 v0.3.0 · 2026-12-01');
    expect([...settings().querySelectorAll('.update-banner li')].map((li) => li.textContent)).toEqual(['一', '二', '三', '四']);
    // the rail's settings button carries the new version
    expect(document.querySelector('nav.workspace-rail button[aria-label="设置与数据备份 (v0.3.0)"]')).not.toBeNull();
    await click(button('下载新版 v0.3.0'));
    expect(shell.calls_of('open_external_url').at(-1)).toEqual({ url: UPDATE.downloadUrl });
    answer = { ...UPDATE, downloadUrl: 'https://evil.example/' };
    await click(button('检查更新'));
    await eventually(() => expect(toast_text()).toContain('发现新版本'));
    await click(button('下载新版'));
    await eventually(() => expect(banner_text()).toBe('仅支持打开Kemrit官网链接'));
    answer = Promise.reject('无法连接更新服务器');
    answer.catch(() => {});
    await click(button('检查更新'));
    await eventually(() => expect(banner_text()).toBe('检查更新失败：无法连接更新服务器'));
  });

  it.each([
    ['changing the shortcut', () => choose(by_label(settings(), '全局呼出快捷键'), 'off'), '已关闭全局快捷键'],
    ['copying the MCP snippet', () => click(button('复制 MCP 配置 JSON')), 'MCP 配置 JSON 已复制'],
    ['checking again', () => click(button('检查更新')), '当前已是最新版本 v0.2.4'],
    ['exporting a backup', () => click(button('导出数据备份')), '数据备份已导出'],
    ['opening the website', () => click(button('访问官网')), null],
    ['switching the language', () => choose(by_label(settings(), '界面语言'), 'en'), null],
  ])('takes the failed check away from the banner once %s succeeds', async (_, act_on, toast) => {
    let offline = true;
    const shell = await start({
      check_app_update: () => (offline ? Promise.reject('无法连接更新服务器') : { ...UPDATE, hasUpdate: false, latestVersion: '0.2.4' }),
      'plugin:dialog|save': () => '/home/me/backup.sqlite',
      export_backup: () => null,
    });
    await open_settings();
    await click(button('检查更新'));
    await eventually(() => expect(banner_text()).toBe('检查更新失败：无法连接更新服务器'));
    offline = false;
    const calls = shell.names().length;
    await act_on();
    await eventually(() => expect(shell.names().length).toBeGreaterThan(calls));
    if (toast) await eventually(() => expect(toast_text()).toContain(toast));
    await eventually(() => expect(banner_text()).toBe(''));
    expect(settings()).not.toBeNull();
  });

  it('copies the MCP snippet that starts this executable', async () => {
    const shell = await start();
    await open_settings();
    await click(button('复制 MCP 配置 JSON'));
    await eventually(() => expect(toast_text()).toContain('MCP 配置 JSON 已复制，可直接贴进 Antigravity / Cursor / Claude Code'));
    const [{ text }] = shell.calls_of('plugin:clipboard-manager|write_text');
    expect(JSON.parse(text)).toEqual({ mcpServers: { kemrit: { command: FAKE_FACTS.executable, args: ['--mcp'] } } });
    expect(text).toBe(mcp_snippet(FAKE_FACTS.executable));
  });
});

describe('backups', () => {
  it('exports with a UTC file name, sends the stored keys first and ignores their failure', async () => {
    process.env.TZ = 'Asia/Shanghai';
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2026, 2, 1, 1, 0));
    let picked = null;
    const shell = await start({
      'plugin:dialog|save': () => picked,
      save_app_prefs: () => Promise.reject('database is locked'),
      export_backup: () => null,
    });
    localStorage.setItem('kemrit-icon-library-order', '["lucide"]');
    localStorage.setItem('kemrit-brand-colors', '["#112233"]');
    await open_settings();
    await click(button('导出数据备份'));
    await settle();
    expect(shell.calls_of('plugin:dialog|save')).toEqual([
      { options: { defaultPath: 'kemrit-backup-2026-02-28.sqlite', filters: [{ name: 'SQLite 备份', extensions: ['sqlite'] }] } },
    ]);
    // cancelled: nothing else happens
    expect(shell.calls_of('export_backup')).toEqual([]);
    picked = '/home/me/kemrit-backup-2026-02-28.sqlite';
    await click(button('导出数据备份'));
    await eventually(() => expect(toast_text()).toContain('数据备份已导出（含排序与重命名）'));
    expect(shell.calls_of('save_app_prefs')).toEqual([
      { prefs: { 'kemrit-icon-library-order': '["lucide"]', 'kemrit-brand-colors': '["#112233"]' } },
    ]);
    expect(shell.calls_of('export_backup')).toEqual([{ destPath: picked }]);
    shell.handlers.export_backup = () => Promise.reject('无法覆盖目标文件：Is a directory');
    await click(button('导出数据备份'));
    await eventually(() => expect(banner_text()).toBe('导出备份失败：无法覆盖目标文件：Is a directory'));
  });

  it('restores: the database first, then only the backed-up keys, then every screen in place', async () => {
    const shell = await start({
      'plugin:dialog|open': () => '/home/me/backup.sqlite',
      restore_backup: () => null,
      load_app_prefs: () => ({
        'kemrit-icon-library-order': '["zz","lucide"]',
        'kemrit-brand-colors': '["#aabbcc"]',
        'kemrit.lang': 'en',
        'kemrit-illustration-library-names': 5,
        planted: 'x',
      }),
      libraries: () => [...SETS, { prefix: 'zz', name: 'Zeta', license: '', url: '', count: 1, lineCount: 1, fillCount: 0 }],
    });
    await eventually(() => expect(document.querySelectorAll('.sidebar-set')).toHaveLength(2));
    expect([...document.querySelectorAll('.sidebar-set')].map((e) => e.dataset.prefix)).toEqual(['lucide', 'zz']);
    const counts = () => ({
      libraries: shell.calls_of('libraries').length,
      projects: shell.calls_of('project_list').length,
      trash: shell.calls_of('removed_libraries').length,
    });
    const before = counts();
    await open_settings();
    await click(button('从备份恢复'));
    await eventually(() => expect(toast_text()).toContain('数据备份已恢复'));
    expect(shell.calls_of('plugin:dialog|open')).toEqual([
      {
        options: {
          title: '选择Kemrit备份文件（.sqlite）',
          multiple: false,
          directory: false,
          filters: [{ name: 'SQLite 备份', extensions: ['sqlite'] }],
        },
      },
    ]);
    expect(shell.calls_of('restore_backup')).toEqual([{ srcPath: '/home/me/backup.sqlite' }]);
    expect(localStorage.getItem('kemrit-icon-library-order')).toBe('["zz","lucide"]');
    expect(localStorage.getItem('kemrit-brand-colors')).toBe('["#aabbcc"]');
    expect(localStorage.getItem('kemrit.lang')).toBe('zh');
    expect(localStorage.getItem('planted')).toBeNull();
    expect(localStorage.getItem('kemrit-illustration-library-names')).toBeNull();
    expect(settings()).toBeNull();
    await eventually(() => expect([...document.querySelectorAll('.sidebar-set')].map((e) => e.dataset.prefix)).toEqual(['zz', 'lucide']));
    const after = counts();
    expect(after.libraries).toBeGreaterThan(before.libraries);
    expect(after.projects).toBeGreaterThan(before.projects);
    expect(after.trash).toBeGreaterThan(before.trash);
  });

  it('leaves a set that the restored data does not hold for all icons, and stays on one that it holds', async () => {
    const brand = { prefix: 'custom-brand', name: '品牌图标', license: '自定义图标', url: '', count: 1, lineCount: 1, fillCount: 0 };
    let sets = [...SETS, brand];
    let in_backup = sets;
    const shell = await start({
      'plugin:dialog|open': () => '/home/me/backup.sqlite',
      restore_backup: () => {
        sets = in_backup;
        return null;
      },
      load_app_prefs: () => ({}),
      libraries: () => sets,
    });
    const heading = () => document.querySelector('.workspace-heading')?.textContent;
    const restore = async () => {
      const loads = shell.calls_of('libraries').length;
      await open_settings();
      await click(button('从备份恢复'));
      await eventually(() => expect(toast_text()).toContain('数据备份已恢复'));
      await eventually(() => expect(shell.calls_of('libraries').length).toBeGreaterThan(loads));
      await settle();
    };
    const entry = (prefix) => document.querySelector(`.sidebar-set[data-prefix="${prefix}"]`);
    await eventually(() => expect(entry('custom-brand')).not.toBeNull());
    await click(entry('lucide'));
    await restore();
    expect(heading()).toBe('Lucide');

    await click(entry('custom-brand'));
    expect(heading()).toBe('品牌图标');
    in_backup = SETS;
    await restore();
    await eventually(() => expect(heading()).toBe('全部图标'));
    expect(entry('custom-brand')).toBeNull();
    await eventually(() => expect(shell.calls_of('search').at(-1)).toMatchObject({ library: null }));
  });

  it('still refreshes when the preferences cannot be read, and refuses a file that is no backup', async () => {
    let refuse = false;
    const shell = await start({
      'plugin:dialog|open': () => '/home/me/notes.sqlite',
      restore_backup: () => (refuse ? Promise.reject('所选文件不是Kemrit的数据备份') : null),
      load_app_prefs: () => Promise.reject('no such table'),
    });
    await open_settings();
    const before = shell.calls_of('libraries').length;
    await click(button('从备份恢复'));
    await eventually(() => expect(toast_text()).toContain('数据备份已恢复'));
    await eventually(() => expect(shell.calls_of('libraries').length).toBeGreaterThan(before));

    refuse = true;
    await open_settings();
    const libraries = shell.calls_of('libraries').length;
    await click(button('从备份恢复'));
    await eventually(() => expect(banner_text()).toBe('恢复备份失败：所选文件不是Kemrit的数据备份'));
    expect(settings()).not.toBeNull();
    expect(shell.calls_of('load_app_prefs')).toHaveLength(1);
    expect(shell.calls_of('libraries')).toHaveLength(libraries);
  });
});
