import { describe, expect, it } from 'vitest';
import { columnsFor, reaimPage, totalPages } from '../src/views/classifyState';
import { bannersOf, demoSections, sectionsOf, seedMap } from '../src/views/featuredData';
import { cellOf, slotOrder, windowOf } from '../src/components/gridWindow';
import { keepUnchanged, languageOptions, libraryOf, passes, platformOptions } from '../src/views/myGamesModel';
import { objectOf, ratingText } from '../src/views/records';
import { zoomBy, zoomText, type ViewerTransform } from '../src/views/viewerZoom';

describe('classify geometry', () => {
  it.each([
    [0, 0],
    [-5, 0],
    [100, 2],
    [300, 2],
    [383, 2],
    [384, 2],
    [540, 3],
    [1000, 5],
    [1600, 8],
    [5000, 8],
  ])('a width of %i gives %i columns', (width, columns) => {
    expect(columnsFor(width)).toBe(columns);
  });

  it.each([
    [5, 30, 48, 3],
    [3, 48, 30, 4],
    [1, 30, 12, 1],
    [2, 12, 48, 1],
    [7, 0, 30, 7],
  ])('page %i at %i a page becomes, at %i a page, page %i', (page, oldSize, newSize, expected) => {
    expect(reaimPage(page, oldSize, newSize)).toBe(expected);
  });

  it.each([
    [0, 30, 1],
    [30, 30, 1],
    [31, 30, 2],
    [500, 0, 500],
  ])('%i games at %i a page make %i pages', (total, size, pages) => {
    expect(totalPages(total, size)).toBe(pages);
  });
});

describe('featured answer', () => {
  it('reads missing and malformed lists as empty and lets a later list win for an id', () => {
    const sections = sectionsOf({
      game_list_hot: [{ gameid: '1', gamename: 'hot' }, 'junk', null],
      game_list_new: null,
      game_list_racing: [{ gameid: 1, gamename: 'racing' }, { gamename: 'no id' }],
    });
    expect(sections.game_list_hot).toHaveLength(1);
    expect(sections.game_list_new).toEqual([]);
    expect(sections.game_list_action).toEqual([]);
    const seeds = seedMap(sections);
    expect([...seeds.keys()]).toEqual(['1']);
    expect(seeds.get('1')?.gamename).toBe('racing');
  });

  it('makes banners of entries with pictures, else of the first recommended game', () => {
    const lists = sectionsOf({ game_list_recommend: [{ gameid: '9', icon: 'icon/9.png' }] });
    expect(
      bannersOf(
        { data: [{ img_url: '/b.png', game_id: 3, turn_type: 1 }, { game_id: 4 }, { img_url: 'c.png', turn_type: 2, turn_url: 'https://x.test/' }] },
        'http://img.test//',
        lists,
      ),
    ).toEqual([
      { picture: 'http://img.test/b.png', gameId: 3, turnType: 1, url: null },
      { picture: 'http://img.test/c.png', gameId: null, turnType: 2, url: 'https://x.test/' },
    ]);
    expect(bannersOf({ code: 1 }, 'http://img.test', lists)).toEqual([
      { picture: 'http://img.test/icon/9.png', gameId: 9, turnType: 1, url: null },
    ]);
    expect(bannersOf({ data: [] }, '', sectionsOf({}))).toEqual([]);
  });

  it('demo lists hold eight numbered games per list', () => {
    const demo = demoSections();
    expect(demo.game_list_fight).toHaveLength(8);
    expect(demo.game_list_fight[7]).toMatchObject({ gameid: '8', gamename: '格斗 8', emulatorshortname: 'MAME', rating: '5', downloads: '9.8万', size: '108MB' });
  });

  it.each([
    [4.55, '4.5'],
    ['4', '4.0'],
    ['', ''],
    [null, ''],
    ['good', 'good'],
  ])('rating %j reads %j', (value, text) => {
    expect(ratingText(value)).toBe(text);
  });
});

describe('screenshot zoom', () => {
  const at = (zoom: number, x = 0, y = 0): ViewerTransform => ({ zoom, x, y });

  it('keeps the point under the anchor in place', () => {
    const t = zoomBy(at(1), 1.18, { x: -300, y: 200 });
    // The picture point under the anchor before: (anchor - offset) / zoom; after: the same.
    expect((-300 - t.x) / t.zoom).toBeCloseTo(-300, 9);
    expect((200 - t.y) / t.zoom).toBeCloseTo(200, 9);
    const u = zoomBy(t, 2, { x: 50, y: 50 });
    expect((50 - u.x) / u.zoom).toBeCloseTo((50 - t.x) / t.zoom, 9);
  });

  it('stops at 1 and 6, recentres at 1, and rounds the shown zoom', () => {
    expect(zoomBy(at(6, 10, 10), 1.25, { x: 0, y: 0 })).toEqual(at(6, 10, 10));
    expect(zoomBy(at(1.1, 40, 40), 0.5, { x: 100, y: 0 })).toEqual(at(1));
    let t = at(1);
    for (let i = 0; i < 3; i++) t = zoomBy(t, 1.25, { x: 0, y: 0 });
    expect(zoomText(t.zoom)).toBe('195%');
    for (let i = 0; i < 3; i++) t = zoomBy(t, 0.8, { x: 0, y: 0 });
    expect(t).toEqual(at(1));
    expect(zoomBy(at(5), 1.5, { x: 0, y: 0 }).zoom).toBe(6);
  });
});

describe('library', () => {
  const games = libraryOf([
    { id: 1, emuType: 129, emuName: 'psp', lang: 0, type: 1 },
    { id: 2, emuType: 129, emuName: 'PSP-2', lang: 2, type: 2 },
    { id: 3, emuType: 129, emuName: 'Psp', lang: 7, type: 1 },
    { id: 4, emuType: 120, emuName: 'GBA', lang: 2, type: 1 },
    { id: 'x' },
    null,
  ]);

  it('keeps entries with an id and names a platform after its last game', () => {
    expect(games.map((g) => g.id)).toEqual([1, 2, 3, 4]);
    expect(platformOptions(games)).toEqual([
      { id: '0', name: '全部' },
      { id: '120', name: 'GBA' },
      { id: '129', name: 'Psp' },
    ]);
    expect(languageOptions(games)).toEqual([
      { id: 'all', name: '全部' },
      { id: '0', name: '未知' },
      { id: '2', name: '英文' },
      { id: '7', name: '语言 7' },
    ]);
  });

  it.each([
    [{ platform: '129', language: 'all', origin: 0 }, [1, 2, 3]],
    [{ platform: '0', language: '2', origin: 0 }, [2, 4]],
    [{ platform: '129', language: '2', origin: 2 }, [2]],
    [{ platform: '0', language: 'all', origin: 1 }, [1, 3, 4]],
  ])('filters %j show %j', (filters, ids) => {
    expect(games.filter((g) => passes(g, filters)).map((g) => g.id)).toEqual(ids);
  });
});

describe('library grid window', () => {
  // 4 columns, rows 200 px high with 24 px between them (224 px a row), a view 700 px high.
  const g = { columns: 4, pitch: 224, gap: 24 };

  it.each([
    // count, grid top relative to the view, first, last, padding above, padding below
    [10000, 0, 0, 24, 0, (2500 - 6) * 224],
    [10000, -224 * 100 - 50, 98 * 4, 106 * 4, 98 * 200, (2500 - 106) * 224],
    [10000, -(2500 * 224 - 700), 2494 * 4, 10000, 2494 * 200, 0],
    [10, -5000, 8, 10, 2 * 200, 0], // scrolled past a short grid: its last row stays
    [0, 0, 0, 0, 0, 0],
  ])('%i items with the grid at %i draw [%i, %i) with %i px above and %i px below', (count, top, first, last, before, after) => {
    const w = windowOf(count, g, top, 700, 2);
    expect([w.first, w.last, w.before, w.after]).toEqual([first, last, before, after]);
    expect(w.last - w.first).toBeLessThanOrEqual(w.slots);
  });

  it('keeps an item on its slot while the window moves, and draws in slot order', () => {
    const a = windowOf(10000, g, -224 * 100, 700, 2);
    const b = windowOf(10000, g, -224 * 103, 700, 2);
    expect(a.slots).toBe(b.slots);
    const slotsOf = (w: typeof a) => new Map(slotOrder(w).map((i) => [i, i % w.slots]));
    const kept = [...slotsOf(a)].filter(([i]) => i >= b.first && i < b.last);
    expect(kept.length).toBeGreaterThan(0);
    for (const [i, slot] of kept) expect(slotsOf(b).get(i)).toBe(slot);
    expect(slotOrder(b).map((i) => i % b.slots)).toEqual([...new Set(slotOrder(b).map((i) => i % b.slots))].sort((x, y) => x - y));
    expect(cellOf(b, 413)).toEqual({ row: 104, column: 2 });
  });
});

describe('library answers', () => {
  const before = libraryOf([
    { id: 1, name: 'a' },
    { id: 2, name: 'b' },
  ]);

  it('keeps the games (and the list) that did not change', () => {
    expect(keepUnchanged(before, libraryOf([{ id: 1, name: 'a' }, { id: 2, name: 'b' }]))).toBe(before);
    const renamed = keepUnchanged(before, libraryOf([{ id: 1, name: 'a' }, { id: 2, name: 'B' }]));
    expect(renamed).not.toBe(before);
    expect(renamed[0]).toBe(before[0]);
    expect(renamed[1].name).toBe('B');
    const shorter = keepUnchanged(before, libraryOf([{ id: 2, name: 'b' }]));
    expect(shorter).toEqual([before[1]]);
    expect(shorter[0]).toBe(before[1]);
  });
});

describe('bridge texts', () => {
  it.each<[string, string, object | null]>([
    ['an object', '{"version":"1.2","size":3}', { version: '1.2', size: 3 }],
    ['an empty object', '{}', {}],
    ['an array', '[{"version":"1.2"}]', null],
    ['null', 'null', null],
    ['a number', '42', null],
    ['a string', '"{}"', null],
    ['not JSON', '{version:1}', null],
    ['empty', '', null],
  ])('%s', (_name, json, expected) => {
    expect(objectOf(json)).toEqual(expected);
  });
});
