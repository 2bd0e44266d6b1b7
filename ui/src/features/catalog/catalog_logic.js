// The catalog's pure rules: popularity figures, sort and filter, the row
// button, the update-check times and the files a custom import keeps.

export const GITHUB_STATS_DATE = '2026-11-20';

// Stars and last push as of GITHUB_STATS_DATE. Repository paths come from
// each set's published Iconify metadata (its author's address).
const github_stats = Object.freeze({
  lucide: { repository: 'lucide-icons/lucide', stars: 25877, pushed: '2026-11-20' },
  tabler: { repository: 'tabler/tabler-icons', stars: 22727, pushed: '2026-11-16' },
  ic: { repository: 'material-icons/material-icons', stars: 54335, pushed: '2026-10-23' },
  mdi: { repository: 'Templarian/MaterialDesign', stars: 11315, pushed: '2025-01-20' },
  mingcute: { repository: 'Richard9394/MingCute', stars: 1657, pushed: '2026-11-05' },
  'ant-design': { repository: 'ant-design/ant-design-icons', stars: 1104, pushed: '2026-08-31' },
  eva: { repository: 'akveo/eva-icons', stars: 8811, pushed: '2023-03-04' },
  uil: { repository: 'Iconscout/unicons', stars: 1526, pushed: '2026-02-11' },
  'akar-icons': { repository: 'artcoholic/akar-icons', stars: 420, pushed: '2024-03-21' },
  ph: { repository: 'phosphor-icons/core', stars: 404, pushed: '2026-01-06' },
  heroicons: { repository: 'tailwindlabs/heroicons', stars: 23913, pushed: '2026-05-12' },
  ion: { repository: 'ionic-team/ionicons', stars: 18258, pushed: '2026-11-19' },
  ri: { repository: 'cyberalien/RemixIcon', stars: 8461, pushed: '2026-04-28' },
  'fa6-solid': { repository: 'FortAwesome/Font-Awesome', stars: 77043, pushed: '2026-07-15' },
  bi: { repository: 'twbs/icons', stars: 8185, pushed: '2026-11-14' },
  carbon: { repository: 'carbon-design-system/carbon', stars: 9631, pushed: '2026-11-20' },
  fluent: { repository: 'microsoft/fluentui-system-icons', stars: 10996, pushed: '2026-11-18' },
  'material-symbols': { repository: 'google/material-design-icons', stars: 54335, pushed: '2026-10-23' },
  iconoir: { repository: 'iconoir-icons/iconoir', stars: 4648, pushed: '2026-11-04' },
  'radix-icons': { repository: 'radix-ui/icons', stars: 2711, pushed: '2026-04-02' },
  octicon: { repository: 'primer/octicons', stars: 8787, pushed: '2026-11-19' },
  'pepicons-pencil': { repository: 'CyCraft/pepicons', stars: 60, pushed: '2026-11-09' },
  'simple-icons': { repository: 'simple-icons/simple-icons', stars: 26240, pushed: '2026-11-19' },
  logos: { repository: 'gilbarbara/logos', stars: 6861, pushed: '2026-11-11' },
});

export function stats_of(prefix) {
  return Object.hasOwn(github_stats, prefix) ? github_stats[prefix] : null;
}

// The catalog copies the list's values as they are: a name or a licence may
// be missing or of another JSON type.
export function entry_text(value) {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return '';
}

const by_name = (a, b) => entry_text(a.name).localeCompare(entry_text(b.name));

// "stars": most stars first (a set without figures counts as -1), ties by
// name; "name": by name alone.
export function sort_catalog(entries, sort) {
  const list = [...entries];
  if (sort === 'name') return list.sort(by_name);
  const stars = (entry) => stats_of(entry.prefix)?.stars ?? -1;
  return list.sort((a, b) => stars(b) - stars(a) || by_name(a, b));
}

export function filter_catalog(entries, query) {
  const needle = String(query ?? '').trim().toLowerCase();
  if (!needle) return entries;
  return entries.filter((entry) => `${entry_text(entry.name)} ${entry.prefix}`.toLowerCase().includes(needle));
}

// What a catalog row's button says and does.
//   text: a dictionary label ({label}) or a text with its twin ({zh, en}).
export function row_button({ installed, status, installing, checking, this_installing }) {
  let text;
  let glyph = 'refresh';
  if (!installed) {
    text = { zh: '安装', en: 'Install' };
    glyph = 'plus';
  } else if (status === 'available') text = { zh: '更新', en: 'Update' };
  else if (status === 'current') text = { zh: '重新检查', en: 'Recheck' };
  else text = { label: '检查更新' };
  if (this_installing) text = { label: '处理中…' };
  else if (checking) text = { label: '正在检查…' };
  return {
    text,
    glyph,
    spinning: Boolean(this_installing || checking),
    disabled: Boolean(installing || checking),
    action: installed && status !== 'available' ? 'check' : 'install',
  };
}

// The activity line's status word, for an installed set.
export function status_text(status) {
  if (status === 'available') return { zh: '有更新', en: 'Update available' };
  if (status === 'current') return { label: '已是最新' };
  if (status === 'failed') return { zh: '检查失败', en: 'Check failed' };
  return null;
}

export const CHECK_INTERVAL_MS = 24 * 60 * 60 * 1000;
export const RETRY_AFTER_FAILURE_MS = 15 * 60 * 1000;
export const SCHEDULE_FIRST_PASS_MS = 1200;
export const SCHEDULE_EVERY_MS = 15 * 60 * 1000;

// When the next check of a set is due after one that ended at `now`.
export function next_check_due(now, succeeded) {
  return now + (succeeded ? CHECK_INTERVAL_MS : RETRY_AFTER_FAILURE_MS);
}

// A set without an entry has never been checked and is due.
export function check_due(due_map, prefix, now) {
  const due = due_map.get(prefix);
  return due === undefined || due <= now;
}

export const DEFAULT_CUSTOM_SET_NAME = '我的自定义图标';

// The chooser's files that a custom set is made of.
export function svg_files(files) {
  return [...(files ?? [])].filter((file) => /\.svg$/i.test(file.name ?? '') || file.type === 'image/svg+xml');
}
