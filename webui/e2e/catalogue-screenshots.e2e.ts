import { describe, it } from 'vitest';
import { downloadTask, json, libraryAnswers, libraryGame, portalGame, portalGames } from './support/catalogue';
import { entered, go, imageBase, openPage, screenshotPath, settle, shown, type PageUnderTest } from './support/harness';

// Pictures of the catalogue, game and library views for review, in both themes and languages,
// written to LM_WEB_SCREENSHOT_DIR. The image host answers with coloured pictures.

const hues = [262, 200, 160, 20, 330, 45, 290, 120];
function picture(path: string): string {
  const n = [...path].reduce((a, c) => a + c.charCodeAt(0), 0);
  const h = hues[n % hues.length];
  const wide = path.startsWith('shot') || path.startsWith('banner') || path.startsWith('top');
  const [w, hgt] = wide ? [640, 360] : [300, 400];
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${w}" height="${hgt}"><defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">` +
    `<stop offset="0" stop-color="hsl(${h},70%,55%)"/><stop offset="1" stop-color="hsl(${(h + 50) % 360},60%,30%)"/></linearGradient></defs>` +
    `<rect width="100%" height="100%" fill="url(#g)"/><circle cx="${w * 0.7}" cy="${hgt * 0.35}" r="${hgt * 0.18}" fill="rgba(255,255,255,0.25)"/></svg>`
  );
}

const names = ['Crystal Quest', '星之旅人', 'Neon Racer', '龙之谷传说', 'Pixel Knights', '机甲风暴', 'Shadow Run', '幻想大陆'];
const catalogueGame = (id: number) =>
  portalGame(id, { gamename: names[id % names.length], categoryshortname: id % 2 ? 'RPG' : '动作', size: String(200 + id * 37), rating: String(3 + (id % 20) / 10) });
const sections = {
  game_list_hot: Array.from({ length: 8 }, (_, i) => catalogueGame(100 + i)),
  game_list_new: Array.from({ length: 12 }, (_, i) => catalogueGame(200 + i)),
  game_list_recommend: Array.from({ length: 10 }, (_, i) => catalogueGame(300 + i)),
  game_list_totalhot: portalGames(400, 4),
};
const detail = catalogueGame(300);
Object.assign(detail, {
  orgname: 'Crystal Quest: The Original',
  topicon: 'top/300.png',
  allscreens: ['shot/1.png', 'shot/2.png', 'shot/3.png', 'shot/4.png'],
  description: '在水晶大陆上展开冒险，收集七块水晶碎片。\nAn adventure across the crystal lands: gather the seven shards.',
  language: '1',
  updatedtime: '2024-11-02',
  username: 'lumora',
  emucore: 'PPSSPP',
});

const answers = {
  loadFeatured: [
    ['featuredLoaded', json(sections), json({ code: 1, data: [{ img_url: 'banner/1.png', game_id: 300, turn_type: 1 }, { img_url: 'banner/2.png', turn_type: 2, turn_url: 'https://site.test/' }] })],
  ],
  loadGameInfo: [['gameInfoLoaded', json(detail)]],
  loadClassifyFilters: [
    ['classifyFiltersLoaded', json([{ id: '5', name: 'RPG' }]), json([{ id: '1', name: '中文' }]), json([{ id: '0', name: '全部' }, { id: '129', name: 'PSP' }])],
  ],
  classifySearch: [['classifyLoaded', json(Array.from({ length: 30 }, (_, i) => catalogueGame(500 + i))), 300]],
  ...libraryAnswers([
    libraryGame(300, { name: 'Crystal Quest' }),
    libraryGame(301, { name: '星之旅人', emuType: 120, emuName: 'GBA', lang: 2 }),
    libraryGame(1000001, { name: 'My Homebrew', type: 2, icon: ':/images/default.png', emuType: 125, emuName: 'FC', lang: 0 }),
    libraryGame(302, { name: 'Neon Racer' }),
  ]),
  loadDownloads: [['downloadsLoaded', json([downloadTask(301, 7)])]],
  loadSettings: [['settingsLoaded', json({ appVersion: '1.1.3' })]],
};

async function snap(p: PageUnderTest, route: string, ready: string, name: string) {
  await go(p, route);
  await settle(p);
  await shown(p.page.locator(ready).first());
  await p.page.waitForFunction(() => [...document.images].every((i) => i.complete));
  await entered(p);
  await p.page.screenshot({ path: screenshotPath(name) });
}

// Each case takes eleven pictures in one page; on a busy machine a picture alone can take seconds.
const caseBudgetMs = 240_000;

describe('screenshots of the catalogue, game and library views', () => {
  it.each([
    ['dark', 1],
    ['dark', 2],
    ['light', 1],
    ['light', 2],
  ] as const)('%s theme, language %i', async (theme, lang) => {
    const p = await openPage({ hash: '#/gamepad', viewport: { width: 1280, height: 800 }, bridge: { properties: { theme, lang }, answers } });
    await p.page.route(`${imageBase}**`, (route) =>
      route.fulfill({ status: 200, contentType: 'image/svg+xml', body: picture(new URL(route.request().url()).pathname.slice(1)) }),
    );
    const tag = `${theme}-${lang === 2 ? 'en' : 'zh'}`;
    await snap(p, '/featured', '[data-testid=carousel-text]', `featured-${tag}.png`);
    await p.page.getByTestId('content').evaluate((c) => (c.scrollTop = c.scrollHeight));
    await entered(p);
    await p.page.screenshot({ path: screenshotPath(`featured-lower-${tag}.png`) });
    await snap(p, '/ranking/latest', '[data-testid=ranking-grid]', `ranking-${tag}.png`);
    await snap(p, '/classify/quest', '[data-testid=classify-grid]', `classify-${tag}.png`);
    await snap(p, '/detail/300', '[data-testid=shot-tile]', `detail-${tag}.png`);
    await p.page.getByTestId('content').evaluate((c) => (c.scrollTop = c.scrollHeight));
    await entered(p);
    await p.page.screenshot({ path: screenshotPath(`detail-lower-${tag}.png`) });
    await p.page.getByTestId('shot-tile').nth(1).click();
    await p.page.keyboard.press('+');
    await entered(p);
    await p.page.screenshot({ path: screenshotPath(`viewer-${tag}.png`) });
    await p.page.keyboard.press('Escape');
    await snap(p, '/mygame', '[data-testid=library-card]', `mygames-${tag}.png`);
    await p.page.getByTestId('select-mode').click();
    await p.page.getByTestId('library-card').first().getByTestId('library-cover').click();
    await entered(p);
    await p.page.screenshot({ path: screenshotPath(`mygames-select-${tag}.png`) });
    // A game page whose details never come: the failure with its retry.
    await p.standin('answer', 'loadGameInfo', []);
    await go(p, '/detail/999');
    await settle(p);
    await p.tick(20000);
    await shown(p.page.getByTestId('detail-failed'));
    await p.page.screenshot({ path: screenshotPath(`detail-failed-${tag}.png`) });
  }, caseBudgetMs);
});
