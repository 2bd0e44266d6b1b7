import { afterEach, describe, expect, it } from 'vitest';
import { carry_focus, focus_anchor, return_focus, take_carried_focus } from './focus_return.js';

afterEach(() => {
  document.body.innerHTML = '';
});

// A view with a home and a list of three entries, each with two controls.
function view() {
  document.body.innerHTML = `
    <main>
      <h1 tabindex="-1" data-focus-home>Home</h1>
      <ul data-focus-list="things">
        ${['a', 'b', 'c'].map((k) => `<li data-focus-key="${k}"><button>Open ${k}</button><button class="restore">Restore</button></li>`).join('')}
      </ul>
    </main>`;
  return (key, n = 1) => document.querySelector(`[data-focus-key="${key}"]`).querySelectorAll('button')[n];
}

const remove = (...keys) => keys.forEach((k) => document.querySelector(`[data-focus-key="${k}"]`).remove());

describe('return_focus', () => {
  it.each([
    ['the opener while it is there', 'b', [], 'b:Restore'],
    ['the same control of the next entry', 'b', ['b'], 'c:Restore'],
    ['the previous entry after the last', 'c', ['c'], 'b:Restore'],
    ['the next one past several gone', 'a', ['a', 'b'], 'c:Restore'],
    ['the home once the list is empty', 'b', ['a', 'b', 'c'], 'home'],
  ])('%s', (_, opener, gone, expected) => {
    const control = view();
    const anchor = focus_anchor(control(opener));
    remove(...gone);
    expect(return_focus(anchor)).toBe(true);
    const active = document.activeElement;
    const shown = active.tagName === 'H1' ? 'home' : `${active.closest('li').dataset.focusKey}:${active.textContent}`;
    expect(shown).toBe(expected);
  });

  it('finds an entry whose element now stands for another key (reused cards)', () => {
    const control = view();
    const anchor = focus_anchor(control('a', 0));
    // The first element now shows c, and a moved to the third.
    const [first, , third] = document.querySelectorAll('li');
    first.dataset.focusKey = 'c';
    third.dataset.focusKey = 'a';
    third.querySelector('button').textContent = 'Open a';
    return_focus(anchor);
    expect(document.activeElement).toBe(third.querySelector('button'));
  });

  it('skips a disabled control and falls back to the home', () => {
    const control = view();
    const anchor = focus_anchor(control('c'));
    remove('a', 'c');
    control('b').disabled = true;
    control('b', 0).disabled = true;
    return_focus(anchor);
    expect(document.activeElement.tagName).toBe('H1');
  });
});

describe('carried focus', () => {
  const panel = (favourite) =>
    `<aside tabindex="-1"><button title="Hide">Hide</button><button class="favorite-button${favourite ? ' is-on' : ''}">${favourite ? 'Favorited' : 'Favorite'}</button><button>24 px</button></aside>`;

  it.each([
    ['a control with the same label', 2, true, '24 px'],
    ['the same kind of control, whatever it says now', 1, true, 'Favorited'],
    ['the panel when no control matches', 2, false, null],
  ])('goes to %s', (_, at, favourite, expected) => {
    document.body.innerHTML = panel(false);
    const old = document.querySelector('aside');
    old.querySelectorAll('button')[at].focus();
    carry_focus(old);
    document.body.innerHTML = expected === null ? '<aside tabindex="-1"><button>Other</button></aside>' : panel(favourite);
    const rebuilt = document.querySelector('aside');
    take_carried_focus(rebuilt);
    if (expected === null) expect(document.activeElement).toBe(rebuilt);
    else expect(document.activeElement.textContent).toBe(expected);
  });
});
