import { describe, expect, it } from 'vitest';
import { json, portalGame, portalGames } from './support/catalogue';
import { eventually, go, observed, openPage, settle, shown, type PageUnderTest } from './support/harness';

const filters = {
  loadClassifyFilters: [
    [
      'classifyFiltersLoaded',
      json([{ id: '5', name: 'RPG', count: '9' }]),
      json([{ id: '2', name: 'English', count: '4' }]),
      json([
        { id: '0', name: '全部' },
        { id: '129', name: 'PSP' },
      ]),
    ],
  ],
};
const answering = (games: unknown[], total: number) => ({ classifySearch: [['classifyLoaded', json(games), total]] });

const searches = (p: PageUnderTest) => p.callsOf('classifySearch');
const lastSearch = async (p: PageUnderTest) => (await searches(p)).at(-1);
const hash = (p: PageUnderTest) => p.page.evaluate(() => location.hash);
const shownIds = (p: PageUnderTest) =>
  p.page.getByTestId('classify-grid').getByTestId('game-card').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-gameid')));
const currentPage = (p: PageUnderTest) => p.page.locator('.page-button.current').textContent();

/** Gives the results a width and lets the size settle: the page's observer starts the wait when it is told. */
async function resultsWidth(p: PageUnderTest, width: number) {
  const results = p.page.getByTestId('classify-results');
  await results.evaluate((el, w) => ((el as HTMLElement).style.width = `${w}px`), width);
  await observed(results);
  await p.tick(80);
  await settle(p);
}

async function choose(p: PageUnderTest, label: string, option: string) {
  await p.page.getByRole('button', { name: label, exact: true }).click();
  await p.page.getByRole('option', { name: option }).click();
}

describe('classify view', () => {
  it('fits whole rows: the page size follows the width (sent as a number) and the page keeps its first game in view', async () => {
    const p = await openPage({
      hash: '#/classify',
      viewport: { width: 1920, height: 1000 },
      bridge: { answers: { ...filters, ...answering(portalGames(1, 30), 500) } },
    });
    await settle(p);
    for (const [width, size] of [
      [1000, 30],
      [300, 12],
      [1600, 48],
      [1000, 30],
    ]) {
      await resultsWidth(p, width);
      await eventually(async () => (await lastSearch(p))?.[1], size);
    }
    const sent = await p.standin<unknown[][]>('sentOf', 'classifySearch');
    expect(sent.every((args) => typeof args[0] === 'number' && typeof args[1] === 'number' && typeof args[4] === 'number')).toBe(true);
    expect(await p.page.getByTestId('classify-grid').evaluate((g) => getComputedStyle(g).gridTemplateColumns.split(' ').length)).toBe(5);

    // Page 5 at 30 a page starts with game 121; at 48 a page that is page 3 (games 97-144), and
    // back at 30 a page game 97 is on page 4.
    for (let i = 0; i < 4; i++) await p.page.locator('.page-bar .page-button').last().click();
    await eventually(() => currentPage(p), '5');
    const before = (await searches(p)).length;
    await resultsWidth(p, 1600);
    await eventually(async () => (await lastSearch(p))?.slice(0, 2), [3, 48]);
    await resultsWidth(p, 1000);
    await eventually(async () => (await lastSearch(p))?.slice(0, 2), [4, 30]);
    // One request for each settled width.
    expect((await searches(p)).length - before).toBe(2);
  });

  it('shows only the latest query: an answer to an earlier one is dropped', async () => {
    const p = await openPage({ hash: '#/classify', bridge: { answers: filters } });
    await settle(p);
    await eventually(async () => (await searches(p)).length, 1);
    await p.emit('classifyLoaded', json(portalGames(1, 3)), 3);
    await eventually(() => shownIds(p), ['1', '2', '3']);

    await choose(p, '平台', 'PSP');
    await choose(p, '语言', 'English');
    await settle(p);
    // The first change is on its way, the second waits for it.
    expect(await searches(p)).toHaveLength(2);
    await p.emit('classifyLoaded', json([portalGame(50)]), 1);
    await settle(p);
    await eventually(async () => (await searches(p)).length, 3);
    expect(await lastSearch(p)).toEqual([1, (await lastSearch(p))?.[1], '0', '129', 2, '2', '']);
    expect(await p.page.getByTestId('classify-grid').count()).toBe(0);
    await p.emit('classifyLoaded', json([portalGame(60), portalGame(61)]), 2);
    await eventually(() => shownIds(p), ['60', '61']);
  });

  it('keyword, game, Back: the same search on the same page with its filters and sort; a new keyword starts afresh', async () => {
    const p = await openPage({
      hash: '#/classify/mario',
      bridge: {
        answers: {
          ...filters,
          ...answering(portalGames(1, 30), 300),
          loadGameInfo: [['gameInfoLoaded', json(portalGame(7))]],
        },
      },
    });
    await settle(p);
    await eventually(() => p.page.getByTestId('keyword').textContent(), 'mario');
    await choose(p, '平台', 'PSP');
    await choose(p, '类型', 'RPG');
    await p.page.getByRole('button', { name: '最新' }).click();
    await p.page.locator('.page-bar .page-button').last().click();
    await p.page.locator('.page-bar .page-button').last().click();
    await eventually(() => currentPage(p), '3');
    const size = (await lastSearch(p))?.[1];
    expect(await lastSearch(p)).toEqual([3, size, '5', '129', 1, '0', 'mario']);

    await p.page.getByTestId('classify-grid').getByTestId('game-card').nth(6).click();
    expect(await hash(p)).toBe('#/detail/7');
    const whileAway = (await searches(p)).length;
    await p.page.getByText('返回').click();
    expect(await hash(p)).toBe('#/classify/mario');
    await settle(p);
    // Asked for its page again, and for nothing while hidden.
    await eventually(async () => (await searches(p)).length, whileAway + 1);
    expect(await lastSearch(p)).toEqual([3, size, '5', '129', 1, '0', 'mario']);
    expect(await p.page.getByRole('button', { name: '平台', exact: true }).textContent()).toBe('PSP');
    expect(await p.page.getByRole('button', { name: '最新' }).getAttribute('aria-pressed')).toBe('true');

    await p.page.locator('.search-box input').fill('zelda');
    await p.page.locator('.search-box input').press('Enter');
    await settle(p);
    await eventually(async () => (await lastSearch(p))?.slice(2), ['0', '0', 2, '0', 'zelda']);
    expect((await lastSearch(p))?.[0]).toBe(1);
    // Opening a game of the new search saves it; the old keyword's place is gone then.
    await p.page.getByTestId('classify-grid').getByTestId('game-card').first().click();
    const saved = JSON.parse((await p.page.evaluate(() => sessionStorage.getItem('lm.classify.state'))) ?? '{}');
    expect(saved).toEqual({ emulatorId: '0', language: '0', categoryId: '0', orderBy: 2, page: 1, keyword: 'zelda' });
    expect(await p.page.evaluate(() => sessionStorage.getItem('lm.return.route'))).toBe('classify/zelda');
  });

  it('a reload restores the filters; a shrinking total moves to the last page; a failed search empties the grid but keeps the pages', async () => {
    const p = await openPage({ hash: '#/classify', bridge: { answers: { ...filters, ...answering(portalGames(1, 30), 300) } } });
    await settle(p);
    await choose(p, '类型', 'RPG');
    for (let i = 0; i < 3; i++) await p.page.locator('.page-bar .page-button').last().click();
    await eventually(() => currentPage(p), '4');
    await p.page.reload();
    await settle(p);
    await eventually(async () => (await lastSearch(p))?.slice(0, 3), [4, (await lastSearch(p))?.[1], '5']);
    expect(await p.page.getByRole('button', { name: '类型', exact: true }).textContent()).toBe('RPG');

    // The next visit finds 40 games: 2 pages at this size, so page 4 becomes page 2.
    const size = Number((await lastSearch(p))?.[1]);
    await p.standin('answer', 'classifySearch', answering(portalGames(1, 10), 40).classifySearch);
    await go(p, '/mygame');
    await go(p, '/classify');
    await settle(p);
    await eventually(() => currentPage(p), String(Math.ceil(40 / size)));
    expect((await lastSearch(p))?.[0]).toBe(Math.ceil(40 / size));

    // No answer within 20 s: the failure with a retry under the same page bar; the retry asks
    // for the same page again.
    await p.standin('answer', 'classifySearch', []);
    await p.page.locator('.page-bar .page-button', { hasText: '1' }).click();
    await settle(p);
    await shown(p.page.locator('.busy'));
    await p.tick(20000);
    await shown(p.page.getByTestId('classify-failed'));
    expect(await p.page.locator('.page-bar .page-button').allTextContents()).toContain('2');
    const searches = (await p.callsOf('classifySearch')).length;
    await p.page.getByTestId('load-retry').click();
    await settle(p);
    expect((await p.callsOf('classifySearch')).length).toBe(searches + 1);
    expect((await lastSearch(p))?.[0]).toBe(1);
    await p.tick(20000);
    await shown(p.page.getByTestId('classify-failed'));

    // A total of 0 leaves one page and no page bar.
    await p.standin('answer', 'classifySearch', answering([], 0).classifySearch);
    await p.page.getByRole('button', { name: '最新' }).click();
    await settle(p);
    await eventually(() => p.page.locator('.page-bar').count(), 0);
    expect(await lastSearch(p)).toEqual([1, size, '5', '0', 1, '0', '']);
    await shown(p.page.getByTestId('classify-empty'));
  });
});
