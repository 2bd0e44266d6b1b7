// Every local-storage key of the page, with its default and its parser. A
// missing or malformed value gives the default; storage errors are ignored.

const one_of = (...allowed) => (raw) => (allowed.includes(raw) ? raw : undefined);

function json_array_of_texts(raw) {
  const value = JSON.parse(raw);
  return Array.isArray(value) ? value.filter((entry) => typeof entry === 'string') : undefined;
}

export const storage_keys = Object.freeze({
  language: { key: 'kemrit.lang', fallback: null, parse: one_of('zh', 'en') },
  theme: { key: 'kemrit-theme', fallback: 'system', parse: one_of('system', 'light', 'dark') },
  use_current_color: { key: 'kemrit-use-current-color', fallback: false, parse: (raw) => raw === '1', write: (on) => (on ? '1' : '0') },
  preview_bg: { key: 'kemrit-pref-preview-bg', fallback: 'light', parse: one_of('light', 'dark', 'checker') },
  color: { key: 'kemrit-pref-color', fallback: '#242725', parse: (raw) => (/^#[0-9a-fA-F]{6}$/.test(raw) ? raw : undefined) },
  size: {
    key: 'kemrit-pref-size',
    fallback: 48,
    parse: (raw) => (/^(16|24|32|48|64|96|128|256)$/.test(raw) ? Number(raw) : undefined),
  },
  search_history: {
    key: 'kemrit-search-history',
    fallback: [],
    parse: (raw) => json_array_of_texts(raw)?.slice(0, 6),
    write: (list) => JSON.stringify(list),
  },
  icon_library_order: { key: 'kemrit-icon-library-order', fallback: [], parse: json_array_of_texts, write: (list) => JSON.stringify(list) },
  illustration_library_order: {
    key: 'kemrit-illustration-library-order',
    fallback: [],
    parse: json_array_of_texts,
    write: (list) => JSON.stringify(list),
  },
  illustration_library_names: {
    key: 'kemrit-illustration-library-names',
    fallback: {},
    parse: (raw) => {
      const value = JSON.parse(raw);
      if (!value || typeof value !== 'object' || Array.isArray(value)) return undefined;
      return Object.fromEntries(Object.entries(value).filter(([, name]) => typeof name === 'string'));
    },
    write: (names) => JSON.stringify(names),
  },
  brand_colors: {
    key: 'kemrit-brand-colors',
    fallback: [],
    parse: (raw) => json_array_of_texts(raw)?.filter((c) => /^#[0-9a-f]{6}$/.test(c)).slice(0, 10),
    write: (list) => JSON.stringify(list),
  },
  illustration_preview_bg: { key: 'kemrit-illustration-preview-bg', fallback: 'light', parse: one_of('light', 'dark', 'checker') },
  recent_project: {
    key: 'kemrit-recent-project',
    fallback: null,
    parse: (raw) => (/^-?\d+$/.test(raw) && Number.isSafeInteger(Number(raw)) ? Number(raw) : undefined),
  },
  // Written at start with the icon view's layout; never read.
  view: { key: 'vellox-view', fallback: 'grid', parse: one_of('grid') },
});

// The four entries that a backup carries (save_app_prefs / load_app_prefs).
export const backed_up_keys = Object.freeze([
  storage_keys.icon_library_order.key,
  storage_keys.illustration_library_order.key,
  storage_keys.illustration_library_names.key,
  storage_keys.brand_colors.key,
]);

export function read_stored(entry) {
  try {
    const raw = window.localStorage.getItem(entry.key);
    if (raw === null) return entry.fallback;
    const value = entry.parse(raw);
    return value === undefined ? entry.fallback : value;
  } catch {
    return entry.fallback;
  }
}

export function write_stored(entry, value) {
  try {
    window.localStorage.setItem(entry.key, entry.write ? entry.write(value) : String(value));
  } catch {
    // a full or refused storage only loses the preference
  }
}

export function remove_stored(entry) {
  try {
    window.localStorage.removeItem(entry.key);
  } catch {
    // as above
  }
}
