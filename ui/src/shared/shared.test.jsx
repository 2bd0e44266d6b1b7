import { act, useRef, useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { install_fake_shell, remove_fake_shell } from '../test/fake_shell.js';
import { by_label, click, key, render } from '../test/render.jsx';

afterEach(() => {
  vi.resetModules();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  remove_fake_shell();
  localStorage.clear();
  document.body.innerHTML = '';
});

function stub_storage(behaviour) {
  const storage = {
    getItem: (k) => (behaviour === 'throws' ? (() => { throw new Error('denied'); })() : behaviour[k] ?? null),
    setItem: () => {
      if (behaviour === 'throws') throw new Error('denied');
    },
    removeItem: () => {},
  };
  vi.stubGlobal('localStorage', storage);
  Object.defineProperty(window, 'localStorage', { value: storage, configurable: true });
}

describe('initial_language', () => {
  const real_storage = Object.getOwnPropertyDescriptor(window, 'localStorage');
  afterEach(() => {
    if (real_storage) Object.defineProperty(window, 'localStorage', real_storage);
  });

  it.each([
    // stored, browser language, expected
    [null, 'en-US', 'en'],
    [null, 'zh-CN', 'zh'],
    [null, 'ZH-tw', 'zh'],
    [null, 'de', 'en'],
    [null, '', 'zh'],
    ['zh', 'en-US', 'zh'],
    ['en', 'zh-CN', 'en'],
    ['fr', 'zh-CN', 'zh'],
    ['fr', 'en-GB', 'en'],
    ['throws', 'en-US', 'zh'],
  ])('stored %j, browser %j → %s', async (stored, browser, expected) => {
    stub_storage(stored === 'throws' ? 'throws' : { 'kemrit.lang': stored });
    vi.spyOn(window.navigator, 'language', 'get').mockReturnValue(browser);
    const { initial_language } = await import('./language.js');
    expect(initial_language()).toBe(expected);
  });
});

describe('language store', () => {
  it('translates through the dictionary, falls back to Chinese', async () => {
    const { translate, zh_en_dictionary } = await import('./language.js');
    expect(Object.keys(zh_en_dictionary)).toHaveLength(133);
    expect(translate('en', '设置与数据备份')).toBe('Settings & Backup');
    expect(translate('en', '窗口置顶（拖入 Figma 不遮挡）')).toBe('Always on Top (stay above Figma)');
    expect(translate('en', '打开一幅插画，点击“添加收藏”。')).toBe('Open an illustration and click Favorite to save it here.');
    expect(translate('en', '不在词典里的标签')).toBe('不在词典里的标签');
    expect(translate('zh', '设置与数据备份')).toBe('设置与数据备份');
    expect(translate('en', 'constructor')).toBe('constructor');
  });

  it('set_language stores once, tells every listener, and survives a refusing storage', async () => {
    localStorage.setItem('kemrit.lang', 'zh');
    const { set_language, use_language } = await import('./language.js');
    const seen = [];
    function Probe() {
      const [language] = use_language();
      seen.push(language);
      return <span>{language}</span>;
    }
    const view = await render(<Probe />);
    await act(async () => set_language('en'));
    expect(view.container.textContent).toBe('en');
    expect(localStorage.getItem('kemrit.lang')).toBe('en');
    const renders = seen.length;
    await act(async () => set_language('en'));
    expect(seen.length).toBe(renders);
    vi.spyOn(Storage.prototype, 'setItem').mockImplementation(() => {
      throw new Error('full');
    });
    await act(async () => set_language('zh'));
    expect(view.container.textContent).toBe('zh');
  });
});

describe('storage keys', () => {
  it.each([
    ['theme', 'dark', 'dark'],
    ['theme', 'blue', 'system'],
    ['use_current_color', '1', true],
    ['use_current_color', 'true', false],
    ['color', '#ABCdef', '#ABCdef'],
    ['color', '#abc', '#242725'],
    ['size', '256', 256],
    ['size', '20', 48],
    ['search_history', '["a",1,"b","c","d","e","f","g"]', ['a', 'b', 'c', 'd', 'e', 'f']],
    ['search_history', '{"a":1}', []],
    ['search_history', 'not json', []],
    ['illustration_library_names', '{"imported":"我的","x":3}', { imported: '我的' }],
    ['illustration_library_names', '[1]', {}],
    ['brand_colors', '["#aabbcc","#AABBCC","red"]', ['#aabbcc']],
    ['recent_project', '12', 12],
    ['recent_project', '1.5', null],
    ['preview_bg', 'checker', 'checker'],
  ])('%s = %j → %j', async (name, raw, expected) => {
    const { read_stored, storage_keys } = await import('./storage_keys.js');
    localStorage.setItem(storage_keys[name].key, raw);
    expect(read_stored(storage_keys[name])).toEqual(expected);
  });

  it('has the fourteen keys, four of them backed up', async () => {
    const { backed_up_keys, storage_keys } = await import('./storage_keys.js');
    expect(Object.values(storage_keys).map((entry) => entry.key)).toHaveLength(14);
    expect(backed_up_keys).toEqual([
      'kemrit-icon-library-order',
      'kemrit-illustration-library-order',
      'kemrit-illustration-library-names',
      'kemrit-brand-colors',
    ]);
  });
});

describe('theme', () => {
  it('cycles system → light → dark and resolves system by the preference', async () => {
    const { next_theme, resolve_theme } = await import('./theme.js');
    expect(['system', 'light', 'dark'].map(next_theme)).toEqual(['light', 'dark', 'system']);
    expect(resolve_theme('system', true)).toBe('dark');
    expect(resolve_theme('system', false)).toBe('light');
    expect(resolve_theme('light', true)).toBe('light');
    expect(resolve_theme('dark', false)).toBe('dark');
  });
});

describe('system font', () => {
  it.each([
    ['Cantarell', '"Cantarell"'],
    [' Noto Sans , Noto Sans CJK SC,', '"Noto Sans", "Noto Sans CJK SC"'],
    ['A"B\\C', '"A\\"B\\\\C"'],
    ['Two\nLines', '"Two Lines"'],
    ['', ''],
    [' , ', ''],
  ])('%j → %j', async (family, expected) => {
    const { css_font_families } = await import('./theme.js');
    expect(css_font_families(family)).toBe(expected);
  });

  it('names the desktop font before the style sheet\'s fallback, and leaves the fallback without one', async () => {
    const { apply_system_font } = await import('./theme.js');
    const root = document.documentElement;
    root.style.removeProperty('--system-font');
    apply_system_font('');
    expect(root.style.getPropertyValue('--system-font')).toBe('');
    apply_system_font('Cantarell');
    expect(root.style.getPropertyValue('--system-font')).toBe('"Cantarell"');
    root.style.removeProperty('--system-font');
  });
});

describe('trash count', () => {
  it.each([
    [[{ prefix: 'a' }, { prefix: 'b' }], { hiddenIds: ['x/y', 'library/z'], imported: [{}] }, 5],
    ['not a list', { hiddenIds: ['a'], imported: [] }, 1],
    [[], { hiddenIds: 'x', imported: null }, 0],
    [[{}], undefined, 1],
  ])('%j + %j → %s', async (removed, trashed, expected) => {
    const { count_trash } = await import('./trash_count.js');
    expect(count_trash(removed, trashed)).toBe(expected);
  });

  it('counts a failed list as empty', async () => {
    install_fake_shell({
      removed_libraries: () => [{ prefix: 'eva' }],
      trashed_illustrations: () => {
        throw 'database is locked';
      },
    });
    const { get_trash_count, refresh_trash_count } = await import('./trash_count.js');
    await refresh_trash_count();
    expect(get_trash_count()).toBe(1);
  });
});

describe('invoke_native', () => {
  it('throws at once without the shell', async () => {
    const { invoke_native } = await import('./invoke_native.js');
    expect(() => invoke_native('libraries')).toThrow(/^请在桌面应用中使用本地图库。/);
  });

  it('rejects with the command error text', async () => {
    install_fake_shell({ project_create: () => Promise.reject('项目名称需为 1–60 个字符') });
    const { invoke_native } = await import('./invoke_native.js');
    await expect(invoke_native('project_create', { name: '' })).rejects.toBe('项目名称需为 1–60 个字符');
  });
});

describe('make_glyph', () => {
  it('renders constant markup, switching to the filled twin', async () => {
    const { make_glyph, glyph_set } = await import('./glyphs.jsx');
    expect(Object.keys(glyph_set)).toHaveLength(31);
    const Dot = make_glyph('<circle r="1"/>', '<circle r="2"/>');
    const view = await render(
      <>
        <Dot data-k="a" />
        <Dot data-k="b" filled size={24} />
        <Dot data-k="c" fill="red" />
        <Dot data-k="d" fill="none" />
      </>,
    );
    const svg = (k) => view.container.querySelector(`[data-k="${k}"]`);
    expect(svg('a').getAttribute('viewBox')).toBe('0 0 24 24');
    expect(svg('a').getAttribute('width')).toBe('18');
    expect(svg('a').getAttribute('fill')).toBe('none');
    expect(svg('a').getAttribute('aria-hidden')).toBe('true');
    expect(svg('a').innerHTML).toBe('<circle r="1"></circle>');
    expect(svg('b').innerHTML).toBe('<circle r="2"></circle>');
    expect(svg('b').getAttribute('width')).toBe('24');
    expect(svg('c').innerHTML).toBe('<circle r="2"></circle>');
    expect(svg('d').innerHTML).toBe('<circle r="1"></circle>');
  });
});

describe('use_focus_trap', () => {
  async function trap_fixture() {
    const { use_focus_trap } = await import('./focus_trap.js');
    function Dialog() {
      const ref = useRef(null);
      use_focus_trap(ref, true);
      return (
        <div ref={ref} role="dialog">
          <button type="button" disabled>
            off
          </button>
          <button type="button">first</button>
          <input aria-label="middle" />
          <span tabIndex={0}>last</span>
        </div>
      );
    }
    function Page() {
      const [open, set_open] = useState(false);
      return (
        <>
          <header className="titlebar" />
          <main>
            <button type="button" onClick={() => set_open(true)}>
              opener
            </button>
          </main>
          {open && <Dialog />}
          {open && (
            <button type="button" onClick={() => set_open(false)}>
              shut
            </button>
          )}
        </>
      );
    }
    return render(<Page />);
  }

  it('makes the page inert, wraps Tab, and gives the focus back', async () => {
    const view = await trap_fixture();
    const opener = [...view.container.querySelectorAll('button')].find((b) => b.textContent === 'opener');
    opener.focus();
    await click(opener);
    const first = [...view.container.querySelectorAll('button')].find((b) => b.textContent === 'first');
    const last = view.container.querySelector('span[tabindex]');
    expect(document.activeElement).toBe(first);
    expect(view.container.querySelector('main').hasAttribute('inert')).toBe(true);
    expect(view.container.querySelector('header').hasAttribute('inert')).toBe(true);

    last.focus();
    const forward = await key(last, { key: 'Tab' });
    expect(forward.defaultPrevented).toBe(true);
    expect(document.activeElement).toBe(first);
    await key(first, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(last);
    by_label(view.container, 'middle').focus();
    const inside = await key(by_label(view.container, 'middle'), { key: 'Tab' });
    expect(inside.defaultPrevented).toBe(false);

    const shut = [...view.container.querySelectorAll('button')].find((b) => b.textContent === 'shut');
    await click(shut);
    expect(view.container.querySelector('main').hasAttribute('inert')).toBe(false);
    expect(document.activeElement).toBe(opener);
  });
});

describe('Modal', () => {
  async function modal_fixture({ busy = false, strict = true } = {}) {
    const { default: Modal } = await import('./Modal.jsx');
    const { page_keys_held } = await import('./page_keys.js');
    const closes = [];
    function Host() {
      const [open, set_open] = useState(true);
      const close = () => {
        closes.push(busy ? 'ignored' : 'closed');
        if (!busy) set_open(false);
      };
      return (
        <main>
          <button type="button">behind</button>
          {open && (
            <Modal title="重命名项目" close={close}>
              <input aria-label="项目新名称" autoFocus />
            </Modal>
          )}
        </main>
      );
    }
    const view = await render(<Host />, { strict });
    return { view, closes, page_keys_held };
  }

  it('opens once under StrictMode, labels itself and focuses the autofocus field', async () => {
    const { view, page_keys_held } = await modal_fixture();
    const dialog = view.container.querySelector('dialog');
    expect(dialog.open).toBe(true);
    expect(dialog.className).toBe('modal project-dialog');
    expect(document.getElementById(dialog.getAttribute('aria-labelledby')).textContent).toBe('重命名项目');
    expect(document.activeElement).toBe(by_label(view.container, '项目新名称'));
    expect(page_keys_held()).toBe(true);
    await view.unmount();
    expect(page_keys_held()).toBe(false);
  });

  it('routes cancel (Escape) and the close button to close(), which a busy dialog ignores', async () => {
    const busy = await modal_fixture({ busy: true });
    const dialog = busy.view.container.querySelector('dialog');
    const cancel = new Event('cancel', { cancelable: true });
    await act(async () => dialog.dispatchEvent(cancel));
    expect(cancel.defaultPrevented).toBe(true);
    expect(dialog.open).toBe(true);
    await click(by_label(busy.view.container, '关闭弹窗'));
    expect(busy.closes).toEqual(['ignored', 'ignored']);
    await busy.view.unmount();

    const idle = await modal_fixture();
    await act(async () => idle.view.container.querySelector('dialog').dispatchEvent(new Event('cancel', { cancelable: true })));
    expect(idle.closes).toEqual(['closed']);
    expect(idle.view.container.querySelector('dialog')).toBeNull();
    expect(idle.page_keys_held()).toBe(false);
  });

  it('closes the native dialog when it unmounts', async () => {
    const { view } = await modal_fixture({ strict: false });
    const dialog = view.container.querySelector('dialog');
    const close = vi.spyOn(dialog, 'close');
    await view.unmount();
    expect(close).toHaveBeenCalledTimes(1);
  });
});

describe('ArtworkImage', () => {
  it('shows SVG text as a non-draggable data-URL image, and a file lazily', async () => {
    const { default: ArtworkImage } = await import('./ArtworkImage.jsx');
    const view = await render(
      <>
        <ArtworkImage svg={'<svg onload="x()"/>'} alt="a" data-k="a" />
        <ArtworkImage src="/illustrations/gitlab/empty.svg" lazy data-k="b" />
      </>,
    );
    const [a, b] = view.container.querySelectorAll('img');
    expect(a.getAttribute('src')).toBe('data:image/svg+xml;charset=utf-8,%3Csvg%20onload%3D%22x()%22%2F%3E');
    expect(a.getAttribute('draggable')).toBe('false');
    expect(b.getAttribute('src')).toBe('/illustrations/gitlab/empty.svg');
    expect(b.getAttribute('loading')).toBe('lazy');
    expect(b.getAttribute('draggable')).toBe('false');
    expect(view.container.querySelector('svg')).toBeNull();
  });
});

describe('toast place', () => {
  const column = (left, right, bottom) => ({ left, right, bottom });
  it.each([
    ['1280 px, no panel', column(252, 1280, 820), 780, 820, { left: 766, bottom: 52, max_width: 560 }],
    ['1280 px, detail panel', column(252, 980, 820), 780, 820, { left: 616, bottom: 52, max_width: 560 }],
    ['900 px, detail panel', column(228, 628, 700), 662, 700, { left: 428, bottom: 50, max_width: 368 }],
    ['the batch bar above the footer', column(252, 1280, 820), 730, 820, { left: 766, bottom: 102, max_width: 560 }],
    ['a column without bars', column(252, 1280, 820), null, 820, { left: 766, bottom: 12, max_width: 560 }],
    ['a column above the window\'s bottom', column(252, 1280, 700), null, 820, { left: 766, bottom: 132, max_width: 560 }],
  ])('%s', async (_, main, bars_top, height, expected) => {
    const { toast_place } = await import('./toast_place.js');
    expect(toast_place(main, bars_top, height)).toEqual(expected);
  });
});
