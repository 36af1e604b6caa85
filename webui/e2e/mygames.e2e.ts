import { describe, expect, it } from 'vitest';
import { json, libraryAnswers, libraryGame } from './support/catalogue';
import { entered, eventually, go, notShown, openPage, settle, shown, type PageUnderTest } from './support/harness';

const library = [
  libraryGame(1, { emuType: 129, emuName: 'PSP', lang: 2, type: 1 }),
  libraryGame(2, { emuType: 129, emuName: 'psp-b', lang: 0, type: 2, icon: ':/images/default.png' }),
  libraryGame(3, { emuType: 120, emuName: 'GBA', lang: 7, type: 1 }),
  libraryGame(4, { emuType: 129, emuName: 'Psp', lang: 2, type: 1 }),
  libraryGame(5, { emuType: 120, emuName: 'GBA', lang: 2, type: 2 }),
];
const answers = libraryAnswers;

const cardIds = (p: PageUnderTest) => p.page.getByTestId('library-card').evaluateAll((cards) => cards.map((c) => Number(c.getAttribute('data-id'))));
const card = (p: PageUnderTest, id: number) => p.page.locator(`[data-testid=library-card][data-id="${id}"]`);
const countLine = (p: PageUnderTest) => p.page.getByTestId('game-count').textContent();
async function choose(p: PageUnderTest, current: string, option: string) {
  await p.page.locator('.select-button', { hasText: current }).first().click();
  await p.page.getByRole('option', { name: option, exact: true }).click();
}

describe('my games view', () => {
  it('filters by platform, language and origin, with the counts and a way back to everything', async () => {
    const p = await openPage({ hash: '#/mygame', bridge: { answers: answers(library) } });
    await settle(p);
    await eventually(() => cardIds(p), [1, 2, 3, 4, 5]);
    expect(await countLine(p)).toBe('已安装的游戏（共 5 款）');
    // One option per platform, named after its last game, sorted by name.
    await p.page.locator('.select-button').first().click();
    expect(await p.page.getByRole('option').allTextContents()).toEqual(['全部', 'GBA', 'Psp']);
    await p.page.keyboard.press('Escape');
    await p.page.locator('.select-button').nth(1).click();
    expect(await p.page.getByRole('option').allTextContents()).toEqual(['全部', '未知', '英文', '语言 7']);
    await p.page.keyboard.press('Escape');

    await choose(p, '全部', 'Psp');
    await eventually(() => cardIds(p), [1, 2, 4]);
    expect(await countLine(p)).toBe('已安装的游戏（共 5 款），当前 3 款');
    await choose(p, '全部', '英文');
    await eventually(() => cardIds(p), [1, 4]);
    await p.page.getByTestId('origin-filter').getByText('导入').click();
    await eventually(() => cardIds(p), []);
    await shown(p.page.getByTestId('no-filter-match'));
    await p.page.getByTestId('no-filter-match').getByText('清除筛选').click();
    await eventually(() => cardIds(p), [1, 2, 3, 4, 5]);
    expect(await countLine(p)).toBe('已安装的游戏（共 5 款）');
  });

  it('writes the count line with its blank in English and without one in Chinese', async () => {
    const p = await openPage({ hash: '#/mygame', query: '?lang=en', bridge: { answers: answers(library), properties: { lang: 2 } } });
    await settle(p);
    await eventually(() => countLine(p), 'Your installed games (5 games total)');
    await choose(p, 'All', 'Psp');
    await eventually(() => countLine(p), 'Your installed games (5 games total), 3 shown');
  });

  it('launches from the play buttons; only a downloaded game opens its page', async () => {
    const p = await openPage({ hash: '#/mygame', bridge: { answers: answers(library) } });
    await settle(p);
    await p.page.evaluate(() => sessionStorage.setItem('lm.return.route', 'classify/x'));
    await card(p, 2).getByTestId('library-cover').hover();
    await card(p, 2).getByTestId('launch-pill').click();
    await card(p, 2).getByTestId('library-play').click();
    await card(p, 2).getByTestId('library-cover').click({ position: { x: 30, y: 60 } });
    await settle(p);
    expect(await p.callsOf('launchGame')).toEqual([[2], [2]]);
    expect(await p.page.evaluate(() => location.hash)).toBe('#/mygame');
    // An imported game's icon is a native resource: the placeholder stands in.
    expect(await card(p, 2).getByTestId('picture-placeholder').count()).toBe(1);
    await card(p, 1).getByTestId('library-cover').click({ position: { x: 30, y: 60 } });
    expect(await p.page.evaluate(() => location.hash)).toBe('#/detail/1');
    expect(await p.page.evaluate(() => sessionStorage.getItem('lm.return.route'))).toBe('classify/x');
  });

  it('selects what is shown, deletes the whole selection in one call, and deletes one game from its menu', async () => {
    const p = await openPage({ hash: '#/mygame', bridge: { answers: answers(library) } });
    await settle(p);
    await p.page.getByTestId('select-mode').click();
    await choose(p, '全部', 'GBA');
    await p.page.getByTestId('select-all').click();
    expect(await p.page.getByTestId('selected-count').textContent()).toBe('已选 2 款');
    expect(await p.page.getByTestId('select-all').textContent()).toBe('取消全选');
    await p.page.locator('.select-button', { hasText: 'GBA' }).click();
    await p.page.getByRole('option', { name: 'Psp' }).click();
    await card(p, 4).getByTestId('library-cover').click();
    await card(p, 1).getByTestId('library-check').click();
    await card(p, 1).getByTestId('library-check').click();
    expect(await p.page.getByTestId('selected-count').textContent()).toBe('已选 3 款');
    await p.page.getByTestId('delete-selected').click();
    expect(await p.page.locator('.modal-title').textContent()).toBe('批量删除游戏');
    expect(await p.page.getByTestId('delete-question').textContent()).toContain('选中的 3 款');
    await p.page.getByTestId('confirm-delete').click();
    await settle(p);
    // Hidden games selected before stay in the selection; one call with an array of numbers.
    expect(await p.standin('sentOf', 'removeMyGames')).toEqual([[[3, 4, 5]]]);
    expect(await p.callsOf('removeMyGame')).toEqual([]);
    await eventually(() => cardIds(p), [1, 2]);
    expect(await p.page.getByTestId('select-bar').count()).toBe(0);
    expect(await p.page.getByTestId('add-game').count()).toBe(1);

    // One menu at a time; a click elsewhere closes it.
    await card(p, 1).getByTestId('library-menu-button').click();
    await card(p, 2).getByTestId('library-menu-button').click();
    expect(await p.page.getByTestId('library-menu').count()).toBe(1);
    await p.page.locator('h1').click();
    await notShown(p.page.getByTestId('library-menu'));
    await card(p, 2).getByTestId('library-menu-button').click();
    await p.page.getByRole('menuitem', { name: '打开文件位置' }).click();
    await card(p, 2).getByTestId('library-menu-button').click();
    await p.page.getByRole('menuitem', { name: '删除游戏' }).click();
    expect(await p.page.getByTestId('delete-question').textContent()).toBe('确定删除“Mine 2”吗？游戏文件和本地记录将同时删除。');
    await p.page.getByTestId('confirm-delete').click();
    await settle(p);
    expect(await p.callsOf('openGameFolder')).toEqual([[2]]);
    expect(await p.callsOf('removeMyGame')).toEqual([[2]]);
    await eventually(() => cardIds(p), [1]);
  });

  it('renames only to a new, non-blank name', async () => {
    const p = await openPage({ hash: '#/mygame', bridge: { answers: answers(library) } });
    await settle(p);
    const rename = async (id: number, text: string, commit: 'Enter' | 'button') => {
      await card(p, id).getByTestId('library-menu-button').click();
      await p.page.getByRole('menuitem', { name: '重命名' }).click();
      const input = p.page.getByTestId('rename-input');
      expect(await input.evaluate((el) => el === document.activeElement)).toBe(true);
      await input.fill(text);
      if (commit === 'Enter') await input.press('Enter');
      else await p.page.getByTestId('confirm-rename').click();
      await notShown(p.page.getByTestId('rename-input'));
    };
    await rename(1, '  Mine 1  ', 'Enter');
    await rename(1, '   ', 'button');
    await rename(3, '  New name ', 'Enter');
    await settle(p);
    expect(await p.callsOf('renameMyGame')).toEqual([[3, 'New name']]);
    expect(await card(p, 3).locator('.library-name').textContent()).toBe('New name');
  });

  it('imports: the next library answer replaces the list, and the listener goes with the view', async () => {
    const p = await openPage({ hash: '#/mygame', bridge: { answers: answers([]) } });
    await settle(p);
    await shown(p.page.getByTestId('empty-library'));
    expect(await p.page.getByTestId('empty-library').textContent()).toBe('还没有已安装的游戏，去游戏分类下载吧');
    expect(await p.page.getByTestId('library-filters').count()).toBe(0);
    await p.page.getByTestId('add-game').click();
    await p.page.getByTestId('add-game').click();
    await settle(p);
    expect(await p.callsOf('importGames')).toEqual([[], []]);
    await p.emit('myGamesLoaded', json([libraryGame(1000001, { type: 2 })]));
    await eventually(() => cardIds(p), [1000001]);
    expect(await p.standin('connectionCount', 'myGamesLoaded')).toBe(0);

    // A cancelled import leaves its listener waiting, until the view goes.
    await p.page.getByTestId('add-game').click();
    await settle(p);
    expect(await p.standin('connectionCount', 'myGamesLoaded')).toBe(1);
    await go(p, '/download');
    await settle(p);
    expect(await p.standin('connectionCount', 'myGamesLoaded')).toBe(0);
    await go(p, '/mygame');
    await settle(p);
    await shown(p.page.getByTestId('library-grid'));
    await p.page.getByTestId('empty-library').getByText('游戏分类').click();
    expect(await p.page.evaluate(() => location.hash)).toBe('#/classify');
  });

  it('draws only the cards near the view of a long library, keeps the list for the next visit and its place', async () => {
    const many = Array.from({ length: 400 }, (_, i) => libraryGame(i + 1, i % 2 ? { emuType: 120, emuName: 'GBA' } : {}));
    const p = await openPage({ hash: '#/mygame', bridge: { answers: answers(many) } });
    await settle(p);
    await eventually(async () => (await cardIds(p)).includes(1), true);
    expect((await cardIds(p)).length).toBeLessThan(100);
    expect(await countLine(p)).toBe('已安装的游戏（共 400 款）');

    // The end of the grid: the last game and the add tile, and the first card is gone. (While the
    // view enters, 10 px lower, the content area reaches 10 px further.)
    await entered(p);
    const content = p.page.getByTestId('content');
    await content.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await eventually(async () => (await cardIds(p)).includes(400), true);
    await shown(p.page.getByTestId('add-game'));
    expect((await cardIds(p)).includes(1)).toBe(false);
    const end = await content.evaluate((el) => el.scrollTop);
    // The grid is as tall whichever rows are drawn (here all with the last row), so the end of
    // the list lies at one offset: each step draws the rows of its position at once.
    const heights = await content.evaluate((el) => {
      const seen = new Set<number>();
      const bottom = el.scrollTop;
      for (let y = bottom; y > bottom - 800; y -= 25) {
        el.scrollTop = y;
        el.dispatchEvent(new Event('scroll'));
        if (el.querySelector('[data-testid=add-game]')) seen.add(el.scrollHeight);
      }
      el.scrollTop = el.scrollHeight;
      el.dispatchEvent(new Event('scroll'));
      return [...seen];
    });
    expect(heights).toHaveLength(1);
    expect(await content.evaluate((el) => el.scrollTop)).toBe(end);

    // Selecting every shown game takes those that are not drawn too.
    await p.page.getByTestId('select-mode').click();
    await choose(p, '全部', 'GBA');
    await p.page.getByTestId('select-all').click();
    expect(await p.page.getByTestId('selected-count').textContent()).toBe('已选 200 款');
    await p.page.getByTestId('select-mode').click();
    await p.page.locator('[data-testid=library-filters] .link-button').click();
    await content.evaluate((el) => (el.scrollTop = el.scrollHeight));
    await p.tick(20);
    // The offset is left once the page has drawn the end: before that, the rows near the end
    // still stand in at a row's height for the shorter last row, and the grid is taller.
    await eventually(() => content.evaluate((el) => el.scrollTop), end);

    // The next visit draws the list the page has at once, where it was left, while the native
    // side has not answered yet.
    await p.standin('answer', 'loadMyGameChanges', []);
    await go(p, '/download');
    await shown(p.page.getByTestId('view-download'));
    await go(p, '/mygame');
    await p.tick(20);
    await eventually(async () => (await cardIds(p)).includes(400), true);
    expect(await content.evaluate((el) => el.scrollTop)).toBe(end);
    expect(await p.callsOf('loadMyGameChanges')).toHaveLength(2);
  });

  it('shows an empty library when the library cannot be read within 15 s', async () => {
    const p = await openPage({ hash: '#/mygame' });
    await settle(p);
    await shown(p.page.locator('.busy'));
    await p.tick(15000);
    await shown(p.page.getByTestId('empty-library'));
  });
});
