import { useSyncExternalStore } from 'react';

export const THEMES = ['system', 'light', 'dark'];

// Text colour of each resolved theme: artwork shown as an image cannot
// inherit currentColor (it would be black), so callers pass this instead.
export const THEME_TEXT_COLOR = Object.freeze({ light: '#242725', dark: '#ecefeb' });

export function next_theme(theme) {
  return THEMES[(THEMES.indexOf(theme) + 1) % THEMES.length];
}

export function resolve_theme(theme, prefers_dark) {
  if (theme === 'light' || theme === 'dark') return theme;
  return prefers_dark ? 'dark' : 'light';
}

// The desktop's interface font family (one name, or several separated by
// commas, as GTK's setting holds it) as a CSS font-family list of quoted
// names; '' for none.
export function css_font_families(family) {
  return family
    .split(',')
    .map((name) => name.trim())
    .filter(Boolean)
    .map((name) => `"${name.replace(/[\\"]/g, '\\$&').replace(/[\n\r\f]/g, ' ')}"`)
    .join(', ');
}

// The base font names the desktop's own interface font, so that no generic
// name has to be looked up (system-ui costs the first layout tens of
// milliseconds in this web view); without it the style sheet's system-ui
// stays.
export function apply_system_font(family) {
  const families = css_font_families(family);
  if (families) document.documentElement.style.setProperty('--system-font', families);
}

// The resolved theme as App last applied it to <html data-theme>.
let resolved = 'light';
const listeners = new Set();

export function apply_resolved_theme(value) {
  document.documentElement.setAttribute('data-theme', value);
  if (value === resolved) return;
  resolved = value;
  for (const listener of [...listeners]) listener();
}

export function use_resolved_theme() {
  return useSyncExternalStore(
    (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    () => resolved,
  );
}

export function use_theme_text_color() {
  return THEME_TEXT_COLOR[use_resolved_theme()];
}
