import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { contrast, parse_colour } from '../lib/svg/ink.js';

const css = (path) => readFileSync(new URL(path, import.meta.url), 'utf8');
const page_css = css('./app.css');
const menu_css = css('../features/icons/icons.css');

function block(text, selector) {
  const at = text.indexOf(`${selector} {`);
  if (at < 0) throw new Error(`no rule ${selector}`);
  return text.slice(at + selector.length + 2, text.indexOf('}', at));
}

function variables(selector) {
  return Object.fromEntries([...block(page_css, selector).matchAll(/(--[\w-]+):\s*([^;]+);/g)].map((m) => [m[1], m[2].trim()]));
}

const light = variables(':root');
const themes = { light, dark: { ...light, ...variables(":root[data-theme='dark']") } };

// A value of the stylesheet, its variables followed, laid over `under`
// (an opaque [r, g, b]) by its alpha.
function colour(theme, value, under = [0, 0, 0]) {
  const reference = /^var\((--[\w-]+)\)$/.exec(value.trim());
  if (reference) return colour(theme, theme[reference[1]], under);
  const alpha = Number(/^rgba\([^)]*,\s*([\d.]+)\s*\)$/.exec(value.trim())?.[1] ?? 1);
  return parse_colour(value).map((c, i) => c * alpha + under[i] * (1 - alpha));
}

// What the stylesheet draws: the menu's background, the fill of the item
// under the pointer or the keyboard, and the keyboard's ring.
const menu_background = /background:\s*([^;]+);/.exec(block(menu_css, '.context-menu'))[1];
const item_fill = /focus-visible \{ background:\s*([^;]+);/.exec(menu_css)[1];
const ring = /\.context-menu button:focus-visible \{ outline:\s*2px solid ([^;]+);/.exec(menu_css)[1];

describe('the focused menu item', () => {
  it.each(['light', 'dark'])('stands at least 3:1 against the menu and its own fill in the %s theme', (name) => {
    const theme = themes[name];
    const background = colour(theme, menu_background);
    const fill = colour(theme, item_fill, background);
    const indicator = colour(theme, ring, fill);
    expect(contrast(indicator, background)).toBeGreaterThanOrEqual(3);
    expect(contrast(indicator, fill)).toBeGreaterThanOrEqual(3);
    // The fill alone was the indicator before: too faint to count.
    expect(contrast(fill, background)).toBeLessThan(3);
  });
});
