import { act } from 'react';
import { vi } from 'vitest';
import { remove_fake_shell } from './fake_shell.js';

// Icons, sets and a laid-out grid for tests of the icons view and its panel.
export const LINE_BODY = '<path fill="none" stroke="currentColor" stroke-width="2" d="M4 12h16"/>';

export const make_icon = (id, library = 'tabler', name = `icon-${id}`, body = LINE_BODY) => ({
  id,
  library,
  name,
  body,
  width: 24,
  height: 24,
  favorite: false,
  libraryName: library === 'tabler' ? 'Tabler Icons' : library,
  license: 'MIT',
  licenseUrl: '',
  style: 'line',
});

export const search_answer = (items, total = items.length, extra = {}) => ({ items, total, elapsedMs: 1.5, matchedQuery: '', ...extra });

// A ResizeObserver the tests drive: the grid's width decides the columns.
export class FakeResizeObserver {
  static instances = new Set();
  constructor(callback) {
    this.callback = callback;
  }
  observe(element) {
    this.element = element;
    FakeResizeObserver.instances.add(this);
  }
  unobserve() {
    FakeResizeObserver.instances.delete(this);
  }
  disconnect() {
    FakeResizeObserver.instances.delete(this);
  }
}

export async function resize_grid(width) {
  await act(async () => {
    for (const observer of FakeResizeObserver.instances) {
      observer.callback([
        { target: observer.element, contentRect: { width, height: 600 }, borderBoxSize: [{ inlineSize: width, blockSize: 600 }] },
      ]);
    }
  });
}

// jsdom lays nothing out: give every element a 960 × 600 box, so the
// virtualised grid has rows to show.
export function stub_layout() {
  vi.stubGlobal('requestAnimationFrame', (callback) => setTimeout(() => callback(performance.now()), 0));
  vi.stubGlobal('ResizeObserver', FakeResizeObserver);
  vi.spyOn(Element.prototype, 'getBoundingClientRect').mockImplementation(() => ({
    x: 0,
    y: 0,
    top: 0,
    left: 0,
    right: 960,
    bottom: 600,
    width: 960,
    height: 600,
    toJSON() {},
  }));
  vi.spyOn(Element.prototype, 'clientHeight', 'get').mockReturnValue(600);
  vi.spyOn(Element.prototype, 'clientWidth', 'get').mockReturnValue(960);
}

// After each test: the mounted page, timers, stubs, modules, the fake shell
// and local storage as a fresh page finds them.
export async function reset_page(mounted) {
  await mounted?.unmount();
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  vi.resetModules();
  FakeResizeObserver.instances.clear();
  remove_fake_shell();
  localStorage.clear();
  window.getSelection()?.removeAllRanges();
}

export async function type_into(input, value) {
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
    input.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
