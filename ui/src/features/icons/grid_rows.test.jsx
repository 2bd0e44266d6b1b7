import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { make_icon, reset_page, stub_layout } from '../../test/icon_fixtures.js';
import { render } from '../../test/render.jsx';
import IconGrid from './IconGrid.jsx';
import { assign_row_slots } from './row_slots.js';

const eventually = (check) => vi.waitFor(check, { timeout: 15000, interval: 10 });

describe('row slots', () => {
  const slots = (map) => Object.fromEntries(map);
  it.each([
    ['a first range takes slots from 0', [], [0, 1, 2], { 0: 0, 1: 1, 2: 2 }],
    ['a row that leaves at the top gives its slot to the one coming in below', [[0, 0], [1, 1], [2, 2]], [1, 2, 3], { 1: 1, 2: 2, 3: 0 }],
    ['and back up again', [[1, 1], [2, 2], [3, 0]], [0, 1, 2], { 0: 0, 1: 1, 2: 2 }],
    ['a jump reuses every slot', [[0, 0], [1, 1]], [10, 11], { 10: 0, 11: 1 }],
    ['a longer range numbers its new slots after the ones in use', [[4, 1], [5, 2]], [4, 5, 6, 7], { 4: 1, 5: 2, 6: 0, 7: 3 }],
    ['a shorter range keeps the slots of the rows that stay', [[0, 3], [1, 0], [2, 1]], [1, 2], { 1: 0, 2: 1 }],
  ])('%s', (_, previous, indexes, expected) => {
    const next = assign_row_slots(new Map(previous), indexes);
    expect(slots(next)).toEqual(expected);
    expect([...next.keys()]).toEqual(indexes);
  });
});

describe('the grid while scrolling', () => {
  let mounted = null;
  beforeEach(stub_layout);
  afterEach(async () => {
    await reset_page(mounted);
    mounted = null;
  });

  const items = Array.from({ length: 400 }, (_, i) => make_icon(i + 1));
  async function show_grid() {
    const actions = { current: {} };
    mounted = await render(
      <IconGrid items={items} columns={8} single={false} colour="#000" selected_id={null} batch={new Set()} copied_id={null}
        actions={actions} observe_width={() => {}} result_version={1} />,
    );
    const grid = document.querySelector('.icon-grid-scroll');
    // 600 px of grid: rows 0 to 5 in view, 3 rows of overscan below.
    await eventually(() => expect(document.querySelectorAll('.icon-row')).toHaveLength(9));
    return grid;
  }
  const rows = () => [...document.querySelectorAll('.icon-row')];
  const first_icon = (row) => Number(row.querySelector('.icon-card').dataset.iconId);

  it('renders a scroll after its event, in row order, reusing the elements of the rows that left', async () => {
    const grid = await show_grid();
    const before = rows();
    expect(before.map(first_icon)).toEqual([1, 9, 17, 25, 33, 41, 49, 57, 65]);
    const cards_before = new Set(document.querySelectorAll('.icon-card'));

    // Five rows down: rows 2 to 13 are in range (three above the view).
    grid.scrollTop = 5 * 116;
    grid.dispatchEvent(new Event('scroll'));
    // Nothing is rendered inside the event itself.
    expect(rows().length === before.length && rows().every((row, k) => row === before[k])).toBe(true);
    await eventually(() => expect(rows().map(first_icon)).toEqual([17, 25, 33, 41, 49, 57, 65, 73, 81, 89, 97, 105]));
    // The elements (rows and cards) that showed rows 0 and 1 show two of the
    // rows that came in; the others are new.
    const after = rows();
    expect(before.every((row) => after.includes(row))).toBe(true);
    expect(before.flatMap((row) => [...row.querySelectorAll('.icon-card')]).every((card) => cards_before.has(card))).toBe(true);
    const offsets = after.map((row) => Number(/translateY\((\d+)px\)/.exec(row.style.transform)[1]));
    expect(offsets).toEqual([...offsets].sort((a, b) => a - b));
  });
});

describe('the start-up search', () => {
  afterEach(() => {
    vi.resetModules();
    delete window.__KEMRIT_INTERNALS__;
  });

  async function load(answer) {
    vi.resetModules();
    const calls = [];
    window.__KEMRIT_INTERNALS__ = { invoke: (command, args) => (calls.push([command, args]), answer), facts: {} };
    const module = await import('./startup_search.js');
    return { module, calls };
  }

  it('is sent once, taken by the first request that asks the same, and only by it', async () => {
    const { module, calls } = await load(Promise.resolve({ items: [], total: 0, elapsedMs: 1 }));
    module.send_startup_search();
    expect(calls).toEqual([['search', { query: '', library: null, favorites: false, page: 0, style: 'all', pageSize: 480 }]]);
    await module.startup_search_settled(60000);
    const taken = module.take_startup_search({ ...module.STARTUP_SEARCH });
    expect(taken.settled).toEqual({ ok: true, value: { items: [], total: 0, elapsedMs: 1 } });
    expect(module.take_startup_search({ ...module.STARTUP_SEARCH })).toBeNull();
  });

  it('is dropped by a first request that asks something else', async () => {
    const { module } = await load(new Promise(() => {}));
    module.send_startup_search();
    expect(module.take_startup_search({ ...module.STARTUP_SEARCH, pageSize: 483 })).toBeNull();
    expect(module.take_startup_search({ ...module.STARTUP_SEARCH })).toBeNull();
  });

  it('lets the first commit wait for its answer at most the time given', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    try {
      const { module } = await load(new Promise(() => {}));
      module.send_startup_search();
      let ready = false;
      module.startup_search_settled(250).then(() => (ready = true));
      await vi.advanceTimersByTimeAsync(249);
      expect(ready).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(ready).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });
});
