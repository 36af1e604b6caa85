import { describe, expect, it } from 'vitest';
import { downloadTask, json, libraryGame } from './support/catalogue';
import { eventually, go, notShown, openPage, settle, shown } from './support/harness';

const activeNav = (p: { page: import('playwright-core').Page }) =>
  p.page.locator('.nav-item.active').evaluateAll((items) => items.map((i) => i.getAttribute('data-route')));

const table: Array<[string, string, string[]]> = [
  ['', 'view-featured', ['featured']],
  ['#/mygame', 'view-mygame', ['mygame']],
  ['#', 'view-featured', ['featured']],
  ['#/download', 'view-download', ['download']],
  ['#/', 'view-featured', ['featured']],
  ['#/gamepad', 'view-gamepad', ['gamepad']],
  ['#/settings', 'view-settings', ['settings']],
  ['#/classify', 'view-classify', ['classify']],
  ['#/detail/42', 'view-detail-42', []],
  ['#/ranking', 'view-ranking', []],
  ['#/foo', 'view-placeholder', []],
];

describe('routes', () => {
  it.each([
    ['', 'view-featured'],
    ['#/', 'view-featured'],
    ['#/detail/7', 'view-detail-7'],
  ])('a page loaded with hash %j shows %s', async (hash, testId) => {
    const p = await openPage({ hash });
    await shown(p.page.getByTestId(testId));
  });

  it('every hash shows its view and marks its navigation item', async () => {
    const p = await openPage({ hash: '#/settings' });
    for (const [hash, testId, active] of table) {
      await go(p, hash);
      await shown(p.page.getByTestId(testId));
      expect(await activeNav(p), hash).toEqual(active);
    }
  });

  it('shows an unknown route as a placeholder headed by its first segment', async () => {
    const p = await openPage({ hash: '#/foo/bar' });
    await eventually(() => p.page.getByTestId('view-placeholder').locator('h1').textContent(), 'foo');
    expect(await p.page.getByTestId('view-placeholder').textContent()).toContain('该页面正在迁移中…');
  });

  it('ranking routes show their list (popular when the type is missing or unknown) and classify routes their decoded keyword', async () => {
    const p = await openPage({ hash: '#/ranking' });
    const cases: Array<[string, string, string]> = [
      ['#/ranking', 'data-type', 'popular'],
      ['#/ranking/latest', 'data-type', 'latest'],
      ['#/ranking/classic', 'data-type', 'classic'],
      ['#/ranking/bogus', 'data-type', 'popular'],
      ['#/classify/a%20b', 'data-keyword', 'a b'],
      ['#/classify/%E0%A4%A', 'data-keyword', '%E0%A4%A'],
      ['#/classify', 'data-keyword', ''],
    ];
    for (const [hash, attribute, value] of cases) {
      await go(p, hash);
      await eventually(() => p.page.locator(`.view-slot:not([hidden]) [${attribute}]`).getAttribute(attribute), value);
    }
  });

  it('keeps the classify and ranking views mounted but hidden on other routes', async () => {
    const p = await openPage({ hash: '#/classify/mario' });
    await go(p, '/ranking/latest');
    await go(p, '/mygame');
    await shown(p.page.getByTestId('view-mygame'));
    for (const id of ['view-classify', 'view-ranking']) {
      const kept = p.page.getByTestId(id);
      await notShown(kept);
      await eventually(() => kept.locator('xpath=ancestor::div[contains(@class,"view-slot")]').getAttribute('aria-hidden'), 'true');
    }
    await go(p, '/classify');
    await eventually(() => p.page.locator('[data-keyword]').getAttribute('data-keyword'), '');
    await eventually(() => p.page.locator('[data-type]').getAttribute('data-type'), 'latest');
  });

  it('goes where the native side asks, and shows a hostile route as text', async () => {
    const p = await openPage();
    await p.emit('navigate', 'settings');
    await shown(p.page.getByTestId('view-settings'));
    const probe = '<img src=x onerror="window.__xss=1">';
    await p.emit('navigate', probe);
    await eventually(() => p.page.getByTestId('view-placeholder').locator('h1').textContent(), probe);
    await p.emit('navigate', 'classify/%E0%A4%A');
    await eventually(() => p.page.locator('[data-keyword]').getAttribute('data-keyword'), '%E0%A4%A');
    expect(await p.page.evaluate(() => (window as unknown as { __xss?: number }).__xss)).toBeUndefined();
    expect(await p.page.locator('main img').count()).toBe(0);
  });

  it('remembers the scroll offset of each route and restores it once a loading view has its list', async () => {
    // A view that waits for its list (the library before the page has one, the download list on
    // every visit): the offset is restored when the late answer has made the content tall
    // enough, not on the next frame.
    const games = Array.from({ length: 60 }, (_, i) => libraryGame(i + 1));
    const tasks = json(Array.from({ length: 10 }, (_, i) => downloadTask(i + 1, 4)));
    const p = await openPage({
      hash: '#/download',
      bridge: { answers: { loadMyGameChanges: [], loadDownloads: [['downloadsLoaded', tasks]] } },
      viewport: { width: 1280, height: 600 },
    });
    const content = p.page.getByTestId('content');
    const offset = () => content.evaluate((el) => el.scrollTop);
    const rows = p.page.locator('.download-row[data-task]').first();
    await settle(p);
    await shown(rows);
    await p.tick(20);
    expect(await offset(), 'a route never visited starts at the top').toBe(0);
    await content.evaluate((el) => (el.scrollTop = 300));
    await p.tick(20);
    const downloadsOffset = await offset();
    expect(downloadsOffset).toBeGreaterThan(0);

    // The library's offset from earlier in the session; the page has no list of it yet.
    await p.page.evaluate(() => sessionStorage.setItem('lm.scroll.mygame', '1234'));
    await go(p, '/mygame');
    await settle(p);
    await shown(p.page.getByTestId('view-mygame'));
    await p.tick(100);
    expect(await offset(), 'no list yet').toBe(0);
    await p.emit('myGameChanges', json({ full: true, games, removed: [], revision: 1, since: 0 }));
    await shown(p.page.getByTestId('library-card').first());
    await eventually(offset, 1234);
    expect(await p.page.evaluate(() => sessionStorage.getItem('lm.scroll.mygame'))).toBe('1234');
    expect(await p.page.evaluate(() => sessionStorage.getItem('lm.scroll.download'))).toBe(String(downloadsOffset));

    // Left before its list came, the route keeps its offset; the user's own scrolling ends the wait.
    const visit = async (route: string) => {
      await go(p, route);
      await settle(p);
      await p.tick(100);
    };
    await p.standin('answer', 'loadDownloads', []);
    await visit('/download');
    await visit('/mygame');
    await visit('/download');
    expect(await p.page.evaluate(() => sessionStorage.getItem('lm.scroll.download'))).toBe(String(downloadsOffset));
    await content.hover();
    await p.page.mouse.wheel(0, 40);
    // One answer for each visit's question, first in first out: the earlier visit's, then this one's.
    await p.emit('downloadsLoaded', tasks);
    await p.emit('downloadsLoaded', tasks);
    await shown(rows);
    await p.tick(100);
    expect(await offset()).toBeLessThan(downloadsOffset);
  });
});
