import { describe, expect, it } from 'vitest';
import { menu_step, neighbour_key, page_turn_edge } from './focus_order.js';

describe('neighbour_key', () => {
  const keys = ['a', 'b', 'c', 'd'];
  it.each([
    ['the next one still shown', 1, ['a', 'c', 'd'], 'c'],
    ['past a run of gone entries', 0, ['d'], 'd'],
    ['the previous one after the last', 3, ['a', 'b', 'c'], 'c'],
    ['the nearest before when all after are gone', 2, ['a'], 'a'],
    ['none when the list is empty', 1, [], null],
    ['none when only unknown entries remain', 1, ['x'], null],
    ['an unknown place looks back from the end', -1, ['b'], 'b'],
  ])('%s', (_, at, present, expected) => expect(neighbour_key(keys, at, new Set(present))).toBe(expected));
});

describe('menu_step', () => {
  it.each([
    ['ArrowDown', 0, 3, 1],
    ['ArrowDown', 2, 3, 0],
    ['ArrowUp', 0, 3, 2],
    ['ArrowUp', 2, 3, 1],
    ['ArrowDown', -1, 3, 0],
    ['ArrowUp', -1, 3, 2],
    ['Home', 2, 3, 0],
    ['End', 0, 3, 2],
    ['ArrowDown', 0, 1, 0],
    ['ArrowDown', -1, 0, null],
    ['ArrowLeft', 1, 3, null],
    ['Enter', 1, 3, null],
  ])('%s from %s of %s → %s', (key, at, count, expected) => expect(menu_step(key, at, count)).toBe(expected));
});

describe('page_turn_edge', () => {
  it.each([
    ['ArrowRight', 'first'],
    ['ArrowDown', 'first'],
    ['ArrowLeft', 'last'],
    ['ArrowUp', 'last'],
  ])('%s → %s', (key, edge) => expect(page_turn_edge(key)).toBe(edge));
});
