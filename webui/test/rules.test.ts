import { describe, expect, it } from 'vitest';
import { pageBarItems } from '../src/components/pageBarItems';
import { decodeArg, parseRoute, routeFromHash } from '../src/app/router';

describe('page bar', () => {
  it.each<[number, number, Array<number | string>]>([
    [5, 10, [1, 'gap', 4, 5, 6, 'gap', 10]],
    [1, 10, [1, 2, 'gap', 10]],
    [10, 10, [1, 'gap', 9, 10]],
    [3, 10, [1, 2, 3, 4, 'gap', 10]],
    [8, 10, [1, 'gap', 7, 8, 9, 10]],
    [1, 2, [1, 2]],
    [2, 3, [1, 2, 3]],
    [1, 1, []],
    [1, 0, []],
  ])('page %i of %i', (p, t, expected) => {
    expect(pageBarItems(p, t)).toEqual(expected);
  });
});

describe('routes', () => {
  it.each([
    ['', 'featured'],
    ['#', 'featured'],
    ['#/', 'featured'],
    ['#/foo', 'foo'],
    ['#foo', 'foo'],
    ['#//x', '/x'],
    ['#/detail/42', 'detail/42'],
  ])('hash %j is route %j', (hash, route) => {
    expect(routeFromHash(hash)).toBe(route);
  });

  it('splits a route into view and argument', () => {
    expect(parseRoute('classify/a%20b')).toEqual({ full: 'classify/a%20b', view: 'classify', arg: 'a%20b' });
    expect(parseRoute('ranking')).toEqual({ full: 'ranking', view: 'ranking', arg: '' });
  });

  it('decodes a keyword and shows a malformed one as it stands', () => {
    expect(decodeArg('a%20b')).toBe('a b');
    expect(decodeArg('%E0%A4%A')).toBe('%E0%A4%A');
    expect(decodeArg('100%')).toBe('100%');
  });
});
