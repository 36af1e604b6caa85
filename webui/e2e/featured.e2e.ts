import { describe, expect, it } from 'vitest';
import { downloadTask, json, libraryAnswers, libraryChangeAnswers, libraryGame, portalGame, portalGames } from './support/catalogue';
import { eventually, go, notShown, openPage, settle, shown, type PageUnderTest } from './support/harness';

const sections = {
  game_list_hot: portalGames(100, 8),
  game_list_new: portalGames(200, 3),
  game_list_recommend: portalGames(300, 12),
  game_list_totalhot: portalGames(400, 4),
  game_list_action: null,
};
const banners = [
  { img_url: 'banner/1.png', game_id: 300, turn_type: 1, turn_url: null },
  { img_url: 'banner/2.png', game_id: null, turn_type: 2, turn_url: 'https://site.test/promo' },
  { img_url: 'banner/3.png', game_id: null, turn_type: 2, turn_url: 'javascript:alert(1)' },
  { img_url: 'banner/4.png', game_id: null, turn_type: 1, turn_url: null },
];
const featured = (featuredJson: unknown, carousel: unknown) => ({
  loadFeatured: [['featuredLoaded', json(featuredJson), json(carousel)]],
});

const ids = (p: PageUnderTest, testId: string) =>
  p.page.getByTestId(testId).evaluateAll((cards) => cards.map((c) => c.getAttribute('data-gameid')));
const hash = (p: PageUnderTest) => p.page.evaluate(() => location.hash);
const returnRoute = (p: PageUnderTest) => p.page.evaluate(() => sessionStorage.getItem('lm.return.route'));
const slide = (p: PageUnderTest) => p.page.getByTestId('carousel').getAttribute('data-index');

describe('featured view', () => {
  it('shows six hot games, ten recommended ones, launch for installed games and the detail page for the rest', async () => {
    const p = await openPage({
      hash: '#/featured',
      bridge: {
        answers: {
          ...featured(sections, { code: 1, data: banners }),
          ...libraryAnswers([libraryGame(300), libraryGame(301), libraryGame(302, { type: 2 })]),
          loadDownloads: [['downloadsLoaded', json([downloadTask(303, 7), downloadTask(304, 6), downloadTask(305, 7, { type: 2 })])]],
        },
      },
    });
    await settle(p);
    await shown(p.page.getByTestId('hot-row'));
    expect(await ids(p, 'game-card')).toEqual(['100', '101', '102', '103', '104', '105']);
    expect(await ids(p, 'recommended-card')).toEqual(portalGames(300, 10).map((g) => g.gameid));
    // Installed: the portal games of the library. Not: an imported game, a finished download by
    // itself (its game may have been removed since), a failed download.
    const launchable = () =>
      p.page
        .getByTestId('recommended-launch')
        .evaluateAll((buttons) => buttons.map((b) => b.closest('[data-gameid]')?.getAttribute('data-gameid')));
    expect(await launchable()).toEqual(['300', '301']);
    // The banner of an installed game offers to launch it.
    const bannerAction = () => p.page.getByTestId('carousel-main').getAttribute('data-action');
    await eventually(bannerAction, 'launch');
    expect(await p.page.getByTestId('carousel-main').textContent()).toBe('立即启动');

    // Game 300 leaves the library: neither its card nor its banner offers to launch it.
    await p.standin('answer', 'loadMyGameChanges', libraryChangeAnswers(1, [], [300]).loadMyGameChanges);
    await p.emit('downloadsChanged');
    await settle(p);
    await eventually(launchable, ['301']);
    await eventually(bannerAction, 'get');
    expect(await p.page.getByTestId('carousel-main').textContent()).toBe('获取游戏');

    await p.page.locator('[data-gameid="301"] [data-testid=recommended-launch]').click();
    await settle(p);
    expect(await p.callsOf('launchGame')).toEqual([[301]]);
    expect(await hash(p)).toBe('#/featured');

    await p.page.locator('[data-gameid="304"] [data-testid=recommended-get]').click();
    expect(await hash(p)).toBe('#/detail/304');
    expect(await returnRoute(p)).toBe('featured');
    await go(p, '/featured');
    await p.page.getByTestId('game-card').first().click();
    expect(await hash(p)).toBe('#/detail/100');
  });

  it('opens each ranking from its tile and from "view all", with the featured page to come back to', async () => {
    const p = await openPage({ hash: '#/featured', bridge: { answers: featured(sections, { code: 1, data: [] }) } });
    await settle(p);
    for (const [testId, target] of [
      ['view-all', '#/ranking/popular'],
      ['rank-tile-popular', '#/ranking/popular'],
      ['rank-tile-latest', '#/ranking/latest'],
      ['rank-tile-classic', '#/ranking/classic'],
    ]) {
      await p.page.evaluate(() => sessionStorage.removeItem('lm.return.route'));
      await p.page.getByTestId(testId).click();
      expect(await hash(p), testId).toBe(target);
      expect(await returnRoute(p)).toBe('featured');
      await go(p, '/featured');
    }
  });

  it.each([
    ['entries without pictures', { code: 1, data: [{ game_id: 1, turn_type: 1 }, { img_url: '' }] }, sections, 1],
    ['nothing to show', { code: 1, data: [] }, { game_list_hot: portalGames(1, 2) }, 0],
  ])('a carousel with %s shows the first recommended game alone (or nothing without one), without arrows or dots', async (_name, carousel, lists, count) => {
    const p = await openPage({ hash: '#/featured', bridge: { answers: featured(lists, carousel) } });
    await settle(p);
    await shown(p.page.getByTestId('hot-row'));
    expect(await p.page.getByTestId('carousel-layer').count()).toBe(count);
    expect(await p.page.locator('.carousel-arrow, .carousel-dot').count()).toBe(0);
    if (count === 1) {
      expect(await p.page.getByTestId('carousel-layer').evaluate((l) => getComputedStyle(l).backgroundImage)).toContain('icon/300.png');
      await p.tick(20000);
      expect(await slide(p)).toBe('0');
      await p.page.getByTestId('carousel-layer').click();
      expect(await hash(p)).toBe('#/detail/300');
    }
  });

  it('rotates every 5 s, never while the pointer is over it, and wraps; arrows and dots move it', async () => {
    const p = await openPage({
      hash: '#/featured',
      bridge: { answers: featured(sections, { code: 1, data: banners.slice(0, 3) }) },
    });
    await settle(p);
    await shown(p.page.getByTestId('carousel'));
    expect(await slide(p)).toBe('0');
    await p.tick(4999);
    expect(await slide(p)).toBe('0');
    await p.tick(1);
    await eventually(() => slide(p), '1');
    await p.page.getByTestId('carousel').hover();
    await p.tick(20000);
    expect(await slide(p)).toBe('1');
    await p.page.mouse.move(5, 400);
    await p.tick(5000);
    await eventually(() => slide(p), '2');
    await p.tick(5000);
    await eventually(() => slide(p), '0');

    await p.page.getByTestId('carousel').hover();
    await p.page.getByLabel('上一张').click();
    await eventually(() => slide(p), '2');
    await p.page.getByLabel('下一张').click();
    await eventually(() => slide(p), '0');
    await p.page.getByLabel('第 2 张').click();
    await eventually(() => slide(p), '1');
    // The controls never open the banner beneath them.
    await settle(p);
    expect(await p.callsOf('openUrl')).toEqual([]);
    expect(await hash(p)).toBe('#/featured');
  });

  it('opens address banners in the browser (web addresses only), game banners on their page, others not at all', async () => {
    const p = await openPage({
      hash: '#/featured',
      bridge: {
        answers: {
          ...featured(sections, { code: 1, data: banners }),
          loadGameInfo: [['gameInfoLoaded', json(portalGame(300, { gamename: 'Fetched 300', description: 'Line one' }))]],
        },
      },
    });
    await settle(p);
    const text = p.page.getByTestId('carousel-text');
    // The game banner shows the fetched record (one request for its game), its buttons open its page.
    await eventually(() => text.locator('.carousel-title').textContent(), 'Fetched 300');
    expect(await p.callsOf('loadGameInfo')).toEqual([[300]]);
    expect(await text.locator('.carousel-blurb').textContent()).toBe('Line one');
    await text.getByTestId('carousel-main').click();
    expect(await hash(p)).toBe('#/detail/300');
    await shown(p.page.getByTestId('view-detail-300'));
    expect(await p.callsOf('launchGame')).toEqual([]);
    await go(p, '/featured');
    await shown(p.page.getByTestId('carousel'));
    // The details are kept: the second request was the detail page's.
    await eventually(() => text.locator('.carousel-title').textContent(), 'Fetched 300');
    expect(await p.callsOf('loadGameInfo')).toEqual([[300], [300]]);

    for (const [at, hasText] of [
      [1, false],
      [2, false],
      [3, false],
    ] as const) {
      await p.page.getByTestId('carousel').hover();
      await p.page.getByLabel(`第 ${at + 1} 张`).click();
      await eventually(() => slide(p), String(at));
      expect(await text.count()).toBe(hasText ? 1 : 0);
      await p.page.getByTestId('carousel-layer').nth(at).click({ position: { x: 200, y: 100 } });
    }
    await settle(p);
    expect(await p.callsOf('openUrl')).toEqual([['https://site.test/promo']]);
    expect(await hash(p)).toBe('#/featured');
  });

  it('without the program shows the demo lists and banners', async () => {
    const p = await openPage({ hash: '#/featured', bridge: 'none' });
    await shown(p.page.getByTestId('hot-row'));
    const names = await p.page.getByTestId('hot-row').locator('.card-name').allTextContents();
    expect(names).toEqual(['热门 1', '热门 2', '热门 3', '热门 4', '热门 5', '热门 6']);
    expect(await p.page.getByTestId('recommended-card').count()).toBe(8);
    expect(await p.page.getByTestId('carousel-layer').count()).toBe(3);
    expect(await p.page.getByTestId('carousel-text').locator('.carousel-title').textContent()).toBe('赛车 1');
    await p.page.getByTestId('rank-tile-classic').click();
    await shown(p.page.getByTestId('ranking-grid'));
    expect(await p.page.getByTestId('game-card').count()).toBe(8);
  });

  it('inside the program shows a failed answer as such (any failure ends the wait) and asks again when Home is chosen again or on the next visit', async () => {
    const p = await openPage({ hash: '#/featured' });
    await settle(p);
    await p.emit('failed', 'download refused');
    await shown(p.page.getByTestId('featured-failed'));
    expect(await p.page.getByTestId('game-card').count()).toBe(0);
    expect(await p.page.getByTestId('carousel').count()).toBe(0);
    await shown(p.page.getByTestId('load-retry'));

    // Home, chosen again while it is shown, asks again.
    await p.page.locator('.nav-item[data-route=featured]').click();
    await settle(p);
    expect(await p.callsOf('loadFeatured')).toEqual([[], []]);
    await p.emit('failed', 'still down');
    await shown(p.page.getByTestId('featured-failed'));

    await p.standin('answer', 'loadFeatured', featured(sections, { code: 1, data: [] }).loadFeatured);
    await go(p, '/mygame');
    await shown(p.page.getByTestId('view-mygame'));
    await go(p, '/featured');
    await settle(p);
    await shown(p.page.getByTestId('hot-row'));
    expect(await p.callsOf('loadFeatured')).toEqual([[], [], []]);
    await notShown(p.page.getByTestId('featured-failed'));
  });
});

describe('ranking view', () => {
  const lists = { ...sections, game_list_new: portalGames(200, 3), game_list_recommend: [] };

  it('shows the list of its type in answer order (popular for a missing or unknown type)', async () => {
    const p = await openPage({ hash: '#/ranking/latest', bridge: { answers: featured(lists, { code: 1, data: [] }) } });
    for (const [route, title, expected] of [
      ['/ranking/latest', '近期新游', ['200', '201', '202']],
      ['/ranking', '人气总榜', ['400', '401', '402', '403']],
      ['/ranking/bogus', '人气总榜', ['400', '401', '402', '403']],
      ['/ranking/classic', '怀旧经典', []],
    ] as const) {
      await go(p, route);
      await settle(p);
      await eventually(() => p.page.locator('.ranking h1').textContent(), title);
      if (expected.length === 0) {
        await shown(p.page.getByTestId('ranking-empty'));
        expect(await p.page.getByTestId('ranking-empty').textContent()).toBe('暂无榜单数据');
      } else {
        await eventually(() => ids(p, 'game-card'), [...expected]);
        expect(await p.page.locator('.place-badge').allTextContents()).toEqual(expected.map((_, i) => String(i + 1)));
      }
    }
  });

  it('opens a game with itself as the return route, keeps its list, and Back goes to the featured page', async () => {
    const p = await openPage({ hash: '#/ranking/latest', bridge: { answers: featured(lists, { code: 1, data: [] }) } });
    await settle(p);
    await p.page.getByTestId('game-card').nth(1).click();
    expect(await hash(p)).toBe('#/detail/201');
    await shown(p.page.getByTestId('view-detail-201'));
    expect(await returnRoute(p)).toBe('ranking/latest');
    await p.page.evaluate(() => history.back());
    await shown(p.page.getByTestId('ranking-grid'));
    // The answer is held for the page's life: one request for all of this.
    await go(p, '/ranking/popular');
    await eventually(() => ids(p, 'game-card'), ['400', '401', '402', '403']);
    expect(await p.callsOf('loadFeatured')).toEqual([[]]);
    await p.page.getByText('返回').click();
    expect(await hash(p)).toBe('#/featured');
  });

  it('inside the program says a failed answer failed and asks again on its retry or the next visit', async () => {
    const p = await openPage({ hash: '#/ranking/latest', bridge: { answers: { loadFeatured: [['failed', '']] } } });
    await settle(p);
    await shown(p.page.getByTestId('ranking-failed'));
    await p.page.getByTestId('load-retry').click();
    await settle(p);
    await shown(p.page.getByTestId('ranking-failed'));
    expect(await p.callsOf('loadFeatured')).toHaveLength(2);

    await p.standin('answer', 'loadFeatured', featured(lists, { code: 1, data: [] }).loadFeatured);
    await go(p, '/mygame');
    await shown(p.page.getByTestId('view-mygame'));
    await go(p, '/ranking/latest');
    await settle(p);
    await eventually(() => ids(p, 'game-card'), ['200', '201', '202']);
    expect(await p.callsOf('loadFeatured')).toHaveLength(3);
  });
});
