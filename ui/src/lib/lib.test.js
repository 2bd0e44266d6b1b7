import { describe, expect, it } from 'vitest';
import { format_count, version_text } from './format.js';
import { GAP, illustration_pager_pages } from './pagers.js';

describe('format_count', () => {
  it.each([
    [0, '0'],
    [999, '999'],
    [1000, '1,000'],
    [609421, '609,421'],
    [1234567, '1,234,567'],
    [-4500, '-4,500'],
  ])('%s → %s', (value, expected) => expect(format_count(value)).toBe(expected));
});

describe('version_text', () => {
  it.each([
    ['0.3.0', 'v0.3.0'],
    ['v0.3.0', 'v0.3.0'],
    ['V0.3.0', 'v0.3.0'],
    ['vv1.0.0-beta', 'v1.0.0-beta'],
    ['1.0.0-rev2', 'v1.0.0-rev2'],
  ])('%s → %s', (version, expected) => expect(version_text(version)).toBe(expected));
});

describe('illustration_pager_pages', () => {
  it.each([
    [1, 10, [1, 2, 3, 4, 5, GAP, 10]],
    [3, 10, [1, 2, 3, 4, 5, GAP, 10]],
    [4, 10, [1, GAP, 3, 4, 5, GAP, 10]],
    [5, 10, [1, GAP, 4, 5, 6, GAP, 10]],
    [9, 10, [1, GAP, 6, 7, 8, 9, 10]],
    [10, 10, [1, GAP, 6, 7, 8, 9, 10]],
    [2, 7, [1, 2, 3, 4, 5, 6, 7]],
    [1, 1, [1]],
    [1, 8, [1, 2, 3, 4, 5, GAP, 8]],
  ])('(%s, %s)', (c, n, expected) => expect(illustration_pager_pages(c, n)).toEqual(expected));
});
