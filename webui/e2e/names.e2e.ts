import { describe, expect, it } from 'vitest';
import { downloadTask, json, libraryAnswers, libraryGame, portalGame, portalGames } from './support/catalogue';
import { entered, go, openPage, screenshotPath, settle, shown, type PageUnderTest } from './support/harness';

// A name far longer than any card, with and without blanks: every view cuts it inside its own
// card, the grid keeps its columns, and a click on the visible text opens that card's game.
const longWords = 'Legend '.repeat(700).trim();
const longRun = 'Ｘ'.repeat(5000);
const named = (id: number, name: string) => portalGame(id, { gamename: name });
const sections = {
  game_list_hot: [named(1, longWords), named(2, longRun), ...portalGames(3, 4)],
  game_list_recommend: [named(11, longRun), named(12, longWords), ...portalGames(13, 3)],
  game_list_totalhot: [named(21, longRun), named(22, longWords), ...portalGames(23, 4)],
};
const answers = {
  loadFeatured: [['featuredLoaded', json(sections), json({ code: 1, data: [] })]],
  loadClassifyFilters: [['classifyFiltersLoaded', json([]), json([]), json([])]],
  classifySearch: [['classifyLoaded', json([named(31, longRun), named(32, longWords), ...portalGames(33, 6)]), 8]],
  ...libraryAnswers([libraryGame(41, { name: longRun }), libraryGame(42, { name: longWords }), libraryGame(43)]),
  loadDownloads: [['downloadsLoaded', json([downloadTask(51, 3, { name: longRun }), downloadTask(52, 6, { name: longWords, reason: longWords }), downloadTask(53, 4)])]],
  loadGameInfo: [['gameInfoLoaded', json(named(61, longRun))]],
};

interface CardBox {
  id: string;
  left: number;
  right: number;
  width: number;
  nameRight: number;
  nameCut: boolean;
  hit: string | null;
}

/** Each card of the selector: its box, its name's right edge, and which card a click near the end of the visible name reaches. */
function cards(p: PageUnderTest, card: string, name: string, id: string): Promise<CardBox[]> {
  return p.page.evaluate(
    ([card, name, id]) =>
      [...document.querySelectorAll<HTMLElement>(card)]
        .filter((c) => c.offsetParent !== null)
        .map((c) => {
          const box = c.getBoundingClientRect();
          const label = c.querySelector<HTMLElement>(name);
          if (!label) throw new Error(`no ${name} in ${card}`);
          const text = label.getBoundingClientRect();
          label.scrollIntoView({ block: 'center' });
          const at = label.getBoundingClientRect();
          const target = document.elementFromPoint(Math.min(at.right, box.right) - 4, at.top + at.height / 2);
          return {
            id: c.getAttribute(id) ?? '',
            left: box.left,
            right: box.right,
            width: Math.round(box.width),
            nameRight: text.right,
            nameCut: label.scrollWidth > label.clientWidth,
            hit: target?.closest(card)?.getAttribute(id) ?? null,
          };
        }),
    [card, name, id] as const,
  );
}

async function expectCut(p: PageUnderTest, card: string, name: string, id: string, longIds: string[]) {
  const found = await cards(p, card, name, id);
  expect(found.length, card).toBeGreaterThan(longIds.length);
  for (const c of found) {
    expect(c.nameRight, `${card} ${c.id}: name inside its card`).toBeLessThanOrEqual(c.right + 0.5);
    expect(c.hit, `${card} ${c.id}: a click on its name`).toBe(c.id);
    if (longIds.includes(c.id)) expect(c.nameCut, `${card} ${c.id}: long name cut`).toBe(true);
  }
  // The long names take no more room than the others: the columns stay even.
  const widths = new Set(found.map((c) => c.width));
  expect(widths.size, `${card}: card widths ${[...widths].join(', ')}`).toBe(1);
  expect(await p.page.getByTestId('content').evaluate((el) => el.scrollWidth <= el.clientWidth), 'no sideways scrolling').toBe(true);
}

describe('long names', () => {
  it('are cut inside their own card in every list, and a click on one opens its own game', async () => {
    const p = await openPage({ hash: '#/featured', bridge: { answers } });
    await settle(p);
    await shown(p.page.getByTestId('hot-row'));
    await expectCut(p, '[data-testid=hot-row] [data-testid=game-card]', '.card-name', 'data-gameid', ['1', '2']);
    await expectCut(p, '[data-testid=recommended-card]', '.card-name', 'data-gameid', ['11', '12']);
    await p.page.screenshot({ path: screenshotPath('long-names-featured.png'), fullPage: true });

    await go(p, '/ranking/popular');
    await settle(p);
    await shown(p.page.getByTestId('view-ranking'));
    await expectCut(p, '[data-testid=view-ranking] [data-testid=game-card]', '.card-name', 'data-gameid', ['21', '22']);

    await go(p, '/classify');
    await settle(p);
    await shown(p.page.getByTestId('view-classify'));
    await expectCut(p, '[data-testid=view-classify] [data-testid=game-card]', '.card-name', 'data-gameid', ['31', '32']);

    await go(p, '/mygame');
    await settle(p);
    await shown(p.page.getByTestId('view-mygame'));
    await expectCut(p, '[data-testid=library-card]', '.library-name', 'data-id', ['41', '42']);
    await p.page.screenshot({ path: screenshotPath('long-names-mygame.png') });

    await go(p, '/download');
    await settle(p);
    await shown(p.page.getByTestId('view-download'));
    await expectCut(p, '.download-row[data-task]', '.download-name', 'data-task', ['1051', '1052']);
    await p.page.screenshot({ path: screenshotPath('long-names-download.png') });
  });

  it('are cut in the game page and the download-source dialog', async () => {
    const p = await openPage({ hash: '#/detail/61', bridge: { answers } });
    await settle(p);
    await shown(p.page.getByTestId('view-detail-61'));
    const title = p.page.locator('.hero-title');
    expect(await title.evaluate((el) => el.getBoundingClientRect().height)).toBeLessThan(200);
    expect(await p.page.getByTestId('content').evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true);
    await p.emit('downloadSourceReady', json({ gameName: longRun, size: 12, icon: '', address: longWords, shareName: longRun }));
    await shown(p.page.getByTestId('download-source'));
    const dialog = p.page.getByTestId('download-source');
    expect(await dialog.evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true);
    expect(await dialog.evaluate((el) => el.getBoundingClientRect().height)).toBeLessThan(600);
    await entered(p); // the dialog as it stands once it has faded in
    await p.page.screenshot({ path: screenshotPath('long-names-source.png') });
  });
});
