import { act, useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, install_fake_shell, remove_fake_shell } from '../test/fake_shell.js';
import { by_label, click, key, render, settle } from '../test/render.jsx';

let mounted = null;
afterEach(async () => {
  await mounted?.unmount();
  mounted = null;
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.resetModules();
  remove_fake_shell();
  localStorage.clear();
});

describe('brand colours', () => {
  // The list as a component using the store sees it.
  async function stored_list() {
    const { use_brand_colors } = await import('./brand_colors.js');
    let seen;
    function Probe() {
      seen = use_brand_colors().brandColors;
      return null;
    }
    mounted = await render(<Probe />);
    return seen;
  }

  it('reads the stored list normalised, without invalid or repeated entries, at most 10', async () => {
    localStorage.setItem('kemrit-brand-colors', JSON.stringify(['#ABC', 3, '#aabbcc', 'red', ' #123456 ', ...Array.from({ length: 12 }, (_, i) => `#0000${10 + i}`)]));
    expect(await stored_list()).toEqual(['#aabbcc', '#123456', '#000010', '#000011', '#000012', '#000013', '#000014', '#000015', '#000016', '#000017']);
  });

  it.each(['not json', '{"a":1}', '"#aabbcc"'])('reads %j as an empty list', async (raw) => {
    localStorage.setItem('kemrit-brand-colors', raw);
    expect(await stored_list()).toEqual([]);
  });

  it('adds newest first, drops the eleventh oldest, refuses repeats and invalid text, and tells every user', async () => {
    const { use_brand_colors, reload_brand_colors, add_brand_color, remove_brand_color } = await import('./brand_colors.js');
    const seen = { a: null, b: null };
    function Probe({ name }) {
      seen[name] = use_brand_colors().brandColors;
      return null;
    }
    mounted = await render(
      <>
        <Probe name="a" />
        <Probe name="b" />
      </>,
    );
    const added = [];
    await act(async () => {
      for (let i = 0; i < 11; i += 1) added.push(add_brand_color(`#00000${i.toString(16)}`));
      added.push(add_brand_color('#00000A'), add_brand_color('nope'));
    });
    expect(added).toEqual([...Array(11).fill(true), false, false]);
    expect(seen.a).toHaveLength(10);
    expect(seen.a[0]).toBe('#00000a');
    expect(seen.a).not.toContain('#000000');
    expect(seen.b).toEqual(seen.a);
    expect(JSON.parse(localStorage.getItem('kemrit-brand-colors'))).toEqual(seen.a);
    await act(async () => remove_brand_color('#00000A'));
    expect(seen.b[0]).toBe('#000009');
    localStorage.setItem('kemrit-brand-colors', '["#fff"]');
    await act(async () => reload_brand_colors());
    expect(seen.a).toEqual(['#ffffff']);
  });
});

describe('SearchBox', () => {
  async function mount_box(props = {}) {
    const { default: SearchBox } = await import('./SearchBox.jsx');
    const changes = [];
    function Holder() {
      const [query, set_query] = useState(props.query ?? '');
      return (
        <SearchBox
          label="搜索图标"
          clearLabel="清空搜索"
          placeholder="p"
          query={query}
          update={(text) => {
            changes.push(text);
            set_query(text);
          }}
          history={['arrow']}
          suggestions={['首页']}
          onClearHistory={props.clear}
        />
      );
    }
    mounted = await render(<Holder />);
    return changes;
  }
  const field = () => by_label(document, '搜索图标');
  const set_text = (input, text) => Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, text);

  it('keeps typed text that a render with the previous query commits over before the input event', async () => {
    const { default: SearchBox } = await import('./SearchBox.jsx');
    const seen = { changes: [] };
    function Holder() {
      const [query, set_query] = useState('arr');
      const [, set_tick] = useState(0);
      seen.bump = () => set_tick((n) => n + 1);
      seen.set_query = set_query;
      seen.query = query;
      const update = (text) => {
        seen.changes.push(text);
        set_query(text);
      };
      return <SearchBox label="搜索图标" clearLabel="清空搜索" placeholder="p" query={query} update={update} />;
    }
    mounted = await render(<Holder />);
    // The browser has changed the text; another state commits before the
    // input event is handled.
    set_text(field(), 'arrow');
    await act(async () => seen.bump());
    expect(field().value).toBe('arrow');
    await act(async () => field().dispatchEvent(new Event('input', { bubbles: true })));
    expect(seen.changes).toEqual(['arrow']);
    expect(seen.query).toBe('arrow');
    // A query set by the page is written into the field, including back to a text typed before.
    await act(async () => seen.set_query(''));
    expect(field().value).toBe('');
    await act(async () => seen.set_query('arrow'));
    expect(field().value).toBe('arrow');
    await click(by_label(document, '清空搜索'));
    expect(field().value).toBe('');
  });
  const popover = () => document.querySelector('[aria-label="快捷搜索"]');

  it('opens its popover on focus for a blank query; a chip sets the query and closes it', async () => {
    const changes = await mount_box();
    expect(popover()).toBeNull();
    await act(async () => field().focus());
    expect(popover().textContent).toContain('arrow');
    const chip = [...popover().querySelectorAll('.chip')].find((b) => b.textContent === '首页');
    await click(chip);
    expect(changes).toEqual(['首页']);
    expect(popover()).toBeNull();
    expect(document.activeElement).toBe(field());
    expect(by_label(document, '清空搜索').title).toBe('清空搜索');
  });

  it('Escape clears a query and keeps the focus; on an empty query it closes the popover and leaves', async () => {
    const changes = await mount_box({ query: 'arr' });
    await act(async () => field().focus());
    const outside = vi.fn();
    window.addEventListener('keydown', outside);
    await key(field(), { key: 'Escape' });
    expect(changes).toEqual(['']);
    expect(outside).not.toHaveBeenCalled();
    expect(document.activeElement).toBe(field());
    expect(popover()).not.toBeNull();
    await key(field(), { key: 'Escape' });
    expect(popover()).toBeNull();
    expect(document.activeElement).not.toBe(field());
    expect(outside).toHaveBeenCalledTimes(1);
    window.removeEventListener('keydown', outside);
    await key(field(), { key: 'Escape', isComposing: true });
    expect(changes).toEqual(['']);
  });
});

describe('drag-out', () => {
  async function gesture(distance, init = {}) {
    const { begin_svg_drag_out, drag_click_suppressed } = await import('./drag_out.js');
    const payload = vi.fn(() => ({ name: 'tabler-home', svg: '<svg/>' }));
    begin_svg_drag_out({ button: 0, clientX: 100, clientY: 100, ...init }, payload);
    const move = (dx, dy, buttons = 1) =>
      window.dispatchEvent(new MouseEvent('mousemove', { clientX: 100 + dx, clientY: 100 + dy, buttons }));
    if (distance === 5) move(3, 4);
    else move(distance, 0);
    await settle();
    window.dispatchEvent(new MouseEvent('mouseup', {}));
    return { payload, suppressed: drag_click_suppressed() };
  }

  it('a move under 6 px is a click; 6 px starts the drag and suppresses the click', async () => {
    const shell = install_fake_shell({ start_svg_drag: () => null });
    const short = await gesture(5);
    expect(short.payload).toHaveBeenCalledTimes(1);
    expect(short.suppressed).toBe(false);
    expect(shell.calls_of('start_svg_drag')).toEqual([]);
    const long = await gesture(6);
    expect(long.suppressed).toBe(true);
    expect(shell.calls_of('start_svg_drag')).toEqual([{ name: 'tabler-home', svg: '<svg/>' }]);
  });

  it('ends after 450 ms of suppressed clicks', async () => {
    vi.useFakeTimers({ toFake: ['performance'] });
    install_fake_shell({ start_svg_drag: () => null });
    const { drag_click_suppressed } = await import('./drag_out.js');
    await gesture(10);
    expect(drag_click_suppressed()).toBe(true);
    vi.advanceTimersByTime(449);
    expect(drag_click_suppressed()).toBe(true);
    vi.advanceTimersByTime(1);
    expect(drag_click_suppressed()).toBe(false);
  });

  it('ends at the next press, whose click counts however soon it comes', async () => {
    vi.useFakeTimers({ toFake: ['performance'] });
    install_fake_shell({ start_svg_drag: () => null });
    const { drag_click_suppressed } = await import('./drag_out.js');
    await gesture(10);
    expect(drag_click_suppressed()).toBe(true);
    window.dispatchEvent(new MouseEvent('mousedown', { button: 0 }));
    expect(drag_click_suppressed()).toBe(false);
    // The next drag suppresses its own click again.
    await gesture(10);
    expect(drag_click_suppressed()).toBe(true);
  });

  it.each([
    ['another button', { button: 2 }],
    ['a modifier', { shiftKey: true }],
    ['Cmd', { metaKey: true }],
  ])('ignores a press with %s', async (_, init) => {
    const shell = install_fake_shell({ start_svg_drag: () => null });
    const { payload } = await gesture(20, init);
    expect(payload).not.toHaveBeenCalled();
    expect(shell.calls_of('start_svg_drag')).toEqual([]);
  });

  it('goes on when the press moves the focus from an element, and ends when the window loses it', async () => {
    const shell = install_fake_shell({ start_svg_drag: () => null });
    const { begin_svg_drag_out } = await import('./drag_out.js');
    const focused = document.createElement('button');
    document.body.append(focused);
    focused.focus();
    begin_svg_drag_out({ button: 0, clientX: 0, clientY: 0 }, () => ({ name: 'a', svg: '<svg/>' }));
    focused.blur();
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: 6, clientY: 0, buttons: 1 }));
    begin_svg_drag_out({ button: 0, clientX: 0, clientY: 0 }, () => ({ name: 'b', svg: '<svg/>' }));
    window.dispatchEvent(new FocusEvent('blur'));
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: 6, clientY: 0, buttons: 1 }));
    await settle();
    expect(shell.calls_of('start_svg_drag').map((a) => a.name)).toEqual(['a']);
    focused.remove();
  });

  it('a move without the button ends the gesture; a blank payload starts no drag', async () => {
    const shell = install_fake_shell({ start_svg_drag: () => null });
    const { begin_svg_drag_out } = await import('./drag_out.js');
    begin_svg_drag_out({ button: 0, clientX: 0, clientY: 0 }, () => ({ name: 'x', svg: '<svg/>' }));
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: 30, clientY: 0, buttons: 0 }));
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: 40, clientY: 0, buttons: 1 }));
    begin_svg_drag_out({ button: 0, clientX: 0, clientY: 0 }, () => Promise.resolve({ name: 'x', svg: '  ' }));
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: 30, clientY: 0, buttons: 1 }));
    begin_svg_drag_out({ button: 0, clientX: 0, clientY: 0 }, () => {
      throw new Error('no icon');
    });
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: 30, clientY: 0, buttons: 1 }));
    await settle();
    expect(shell.calls_of('start_svg_drag')).toEqual([]);
  });
});

describe('NativeLibraryLogo', () => {
  let observers;
  beforeEach(() => {
    observers = [];
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        constructor(callback) {
          this.callback = callback;
          this.connected = true;
          observers.push(this);
        }
        observe() {}
        disconnect() {
          this.connected = false;
        }
      },
    );
  });
  const see = () => act(async () => observers.filter((o) => o.connected).forEach((o) => o.callback([{ isIntersecting: true }])));

  it('asks once per prefix when first seen, shares the request, and asks again after a failure', async () => {
    const answers = [deferred(), deferred()];
    const shell = install_fake_shell({ library_logo: () => answers[shell.calls_of('library_logo').length - 1].promise });
    const { NativeLibraryLogo } = await import('./LibraryLogo.jsx');
    mounted = await render(
      <>
        <NativeLibraryLogo prefix="custom-a" />
        <NativeLibraryLogo prefix="custom-a" />
      </>,
    );
    expect(shell.calls_of('library_logo')).toEqual([]);
    await see();
    expect(shell.calls_of('library_logo')).toEqual([{ prefix: 'custom-a' }]);
    await act(async () => answers[0].reject('no logo'));
    await settle();
    expect(document.querySelectorAll('.library-logo--native img')).toHaveLength(0);
    await mounted.unmount();
    mounted = await render(<NativeLibraryLogo prefix="custom-a" />);
    await see();
    expect(shell.calls_of('library_logo')).toHaveLength(2);
    await act(async () => answers[1].resolve('data:image/png;base64,AAAA'));
    await settle();
    expect(document.querySelector('.library-logo--native img').getAttribute('src')).toBe('data:image/png;base64,AAAA');
  });

  it('shows the page files of known sets and the native logo for others', async () => {
    install_fake_shell();
    const { default: LibraryLogo } = await import('./LibraryLogo.jsx');
    mounted = await render(
      <>
        <LibraryLogo prefix="mingcute" />
        <LibraryLogo prefix="bi" />
        <LibraryLogo prefix="custom-x" />
      </>,
    );
    expect([...document.querySelectorAll('img.library-logo')].map((i) => i.getAttribute('src'))).toEqual([
      '/brands/mingcute.ico',
      '/brands/sites/bi.png',
    ]);
    expect(document.querySelectorAll('.library-logo--native')).toHaveLength(1);
  });
});
