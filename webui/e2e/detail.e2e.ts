import { describe, expect, it } from 'vitest';
import { downloadTask, json, libraryAnswers, libraryChangeAnswers, libraryGame, portalGame } from './support/catalogue';
import { eventually, go, notShown, openPage, settle, shown, type PageUnderTest } from './support/harness';

const infos = (...games: Array<Record<string, unknown>>) => ({
  loadGameInfo: games.map((g) => ['gameInfoLoaded', json(g)]),
});
const downloads = (...tasks: Array<Record<string, unknown>>) => [['downloadsLoaded', json(tasks)]];

const action = (p: PageUnderTest) => p.page.getByTestId('detail-action');
const actionState = async (p: PageUnderTest) => [await action(p).getAttribute('data-action'), (await action(p).textContent())?.trim()];
const hash = (p: PageUnderTest) => p.page.evaluate(() => location.hash);

describe('detail view', () => {
  it('offers launch, then the download, then get, and follows the download road', async () => {
    const p = await openPage({
      hash: '#/detail/7',
      bridge: {
        answers: {
          ...infos(portalGame(7, { size: '1536' })),
          loadDownloads: downloads(downloadTask(8, 1)),
          ...libraryAnswers([]),
        },
      },
    });
    await settle(p);
    await eventually(() => actionState(p), ['get', '获取游戏 (1.5 GB)']);
    await action(p).click();
    await action(p).click();
    await settle(p);
    // Twice quickly is twice: the native side refuses the second.
    expect(await p.callsOf('requestDownload')).toEqual([[7], [7]]);

    await p.emit('downloadStarted', 8);
    await p.tick(600);
    expect((await actionState(p))[0]).toBe('get');
    const reads = (await p.callsOf('loadDownloads')).length;
    await p.emit('downloadStarted', 7);
    await eventually(() => actionState(p), ['downloading', '下载中']);
    // The list is read again 500 ms later (a second start restarts the wait).
    await p.standin('answer', 'loadDownloads', downloads(downloadTask(7, 0)));
    await p.tick(400);
    await p.emit('downloadStarted', 7);
    await p.tick(400);
    expect((await p.callsOf('loadDownloads')).length).toBe(reads);
    await p.tick(100);
    await settle(p);
    expect((await p.callsOf('loadDownloads')).length).toBe(reads + 1);

    // A failed download still leads to the download list, not to a second download.
    await p.standin('answer', 'loadDownloads', downloads(downloadTask(7, 6)));
    await p.emit('downloadsChanged');
    await settle(p);
    expect((await actionState(p))[0]).toBe('downloading');
    await action(p).click();
    expect(await hash(p)).toBe('#/download');
    await shown(p.page.getByTestId('view-download'));
    expect(await p.callsOf('requestDownload')).toHaveLength(2);

    // Finished: the game is in the library and counts as installed.
    await p.standin('answer', 'loadDownloads', downloads(downloadTask(7, 7)));
    await p.standin('answer', 'loadMyGameChanges', libraryChangeAnswers(1, [libraryGame(7)], []).loadMyGameChanges);
    await go(p, '/detail/7');
    await settle(p);
    await eventually(() => actionState(p), ['launch', '启动游戏']);
    await action(p).click();
    await settle(p);
    expect(await p.callsOf('launchGame')).toEqual([[7]]);
    expect(await hash(p)).toBe('#/detail/7');

    // Removed from the library (the native side announces it as a change): get again, although
    // the finished task stays in the download list.
    await p.standin('answer', 'loadMyGameChanges', libraryChangeAnswers(2, [], [7]).loadMyGameChanges);
    await p.emit('downloadsChanged');
    await settle(p);
    await eventually(() => actionState(p), ['get', '获取游戏 (1.5 GB)']);
  });

  it('names the size on the get button only when there is one; a library game is launched', async () => {
    const p = await openPage({
      hash: '#/detail/1',
      bridge: {
        answers: {
          ...infos(
            portalGame(1, { size: undefined }),
            portalGame(2, { size: 0 }),
            portalGame(3, { size: 'big' }),
            portalGame(4, { size: '0.5' }),
            portalGame(5),
          ),
          ...libraryAnswers([libraryGame(5), libraryGame(4, { type: 2 })]),
          loadDownloads: downloads(downloadTask(4, 9), downloadTask(4, 7, { type: 2 })),
        },
      },
    });
    for (const [id, expected] of [
      [1, ['get', '获取游戏']],
      [2, ['get', '获取游戏']],
      [3, ['get', '获取游戏 (—)']],
      [4, ['get', '获取游戏 (512 KB)']],
      [5, ['launch', '启动游戏']],
    ] as const) {
      await go(p, `/detail/${id}`);
      await settle(p);
      await eventually(() => actionState(p), [...expected]);
    }
  });

  it('shows the details, drops pictures it cannot show, and treats portal text as text', async () => {
    const probe = '<img src=x onerror="window.__xss=1">';
    const game = portalGame(9, {
      gamename: probe,
      orgname: '',
      fbnname: 'Fbn Name',
      rating: '3.6',
      topicon: 'top/9.png',
      description: `Line 1\nLine 2 ${probe}`,
      allscreens: ['shot/1.png', '', ':/images/x.png', 'HTTP://images.standin.test/abs.png', 'shot/2.png'],
      language: '2',
      updatedtime: '',
      username: 'uploader',
      emucore: null,
    });
    const p = await openPage({ hash: '#/detail/9', bridge: { answers: infos(game) } });
    await settle(p);
    await eventually(() => p.page.locator('.hero-title').textContent(), probe);
    expect(await p.page.locator('.hero-subtitle').textContent()).toBe('Fbn Name');
    expect(await p.page.locator('.description').textContent()).toBe(`Line 1\nLine 2 ${probe}`);
    expect(await p.page.locator('.tech-row').evaluateAll((rows) => rows.map((r) => r.querySelector('.tech-value')?.textContent))).toEqual([
      '512 MB',
      '英文',
      '—',
      'uploader',
      'PSP',
    ]);
    expect(await p.page.locator('.rating-big').textContent()).toBe('3.6');
    expect(await p.page.locator('.rating-stars .star-icon').count()).toBe(4);
    const shots = await p.page.getByTestId('shot-tile').locator('img').evaluateAll((imgs) => imgs.map((i) => i.getAttribute('src')));
    expect(shots).toEqual(['http://images.standin.test/shot/1.png', 'HTTP://images.standin.test/abs.png', 'http://images.standin.test/shot/2.png']);
    expect(await p.page.evaluate(() => (window as unknown as { __xss?: number }).__xss)).toBeUndefined();
  }, 60000);

  it('names the language (1, 2, 3, else as given, "—" for none) and leaves out an empty rating and strip', async () => {
    const cases: Array<[unknown, string]> = [
      [1, '简体中文'],
      ['3', '繁体中文'],
      ['7', '7'],
      ['0', '—'],
      [null, '—'],
    ];
    const games = cases.map(([language], i) => portalGame(20 + i, { language, rating: i === 0 ? 0 : '', allscreens: null }));
    const p = await openPage({ hash: '#/detail/20', bridge: { answers: infos(...games) } });
    for (const [i, [, text]] of cases.entries()) {
      await go(p, `/detail/${20 + i}`);
      await settle(p);
      await eventually(() => p.page.locator('.tech-row').nth(1).locator('.tech-value').textContent(), text);
      expect(await p.page.getByTestId('rating-card').count()).toBe(0);
      expect(await p.page.getByTestId('shot-strip').count()).toBe(0);
    }
  });

  it('waits 20 s for details that do not come, then says so with a retry; a portal failure shows at once as a notice', async () => {
    const p = await openPage({ hash: '#/detail/3' });
    await settle(p);
    await p.emit('failed', 'no such game');
    await eventually(() => p.page.getByTestId('notice').textContent(), 'no such game');
    expect(await p.page.locator('.busy-text').textContent()).toBe('加载中…');
    await p.emit('gameInfoLoaded', json(portalGame(4)));
    await p.tick(19999);
    expect(await p.page.locator('.busy-text').textContent()).toBe('加载中…');
    await p.tick(1);
    await shown(p.page.getByTestId('detail-failed'));
    expect(await p.page.getByTestId('detail-failed').locator('p').textContent()).toBe('详情加载失败');

    await p.standin('answer', 'loadGameInfo', infos(portalGame(3)).loadGameInfo);
    await p.page.getByTestId('load-retry').click();
    await settle(p);
    await shown(action(p));
    expect(await p.callsOf('loadGameInfo')).toEqual([[3], [3]]);
  });
});

describe('screenshot viewer', () => {
  const game = portalGame(9, { allscreens: ['shot/1.png', 'shot/2.png', 'shot/3.png'], description: 'x\n'.repeat(200) });
  const zoom = (p: PageUnderTest) => p.page.getByTestId('viewer-zoom').textContent();
  const position = (p: PageUnderTest) => p.page.getByTestId('viewer-position').textContent();
  const offset = async (p: PageUnderTest) => {
    const pic = p.page.getByTestId('viewer-picture');
    return [Number(await pic.getAttribute('data-x')), Number(await pic.getAttribute('data-y'))];
  };

  it('shows the placeholder for a screenshot that cannot be drawn, in the strip, the viewer and its thumbnails', async () => {
    const damaged = portalGame(9, { allscreens: ['shot/1.png', 'broken/2.png'] });
    const p = await openPage({ hash: '#/detail/9', bridge: { answers: infos(damaged) } });
    await settle(p);
    const tiles = p.page.getByTestId('shot-tile');
    await shown(tiles.nth(1).getByTestId('picture-placeholder'));
    expect(await tiles.nth(0).locator('img').count()).toBe(1);
    await tiles.nth(1).click();
    await shown(p.page.getByTestId('viewer').locator('.viewer-stage').getByTestId('picture-placeholder'));
    await shown(p.page.getByTestId('viewer-thumbs').getByTestId('picture-placeholder'));
    expect(await p.page.getByTestId('viewer-thumbs').locator('img').count()).toBe(1);
    await p.page.keyboard.press('ArrowRight');
    await shown(p.page.getByTestId('viewer-picture'));
  });

  it('steps through the pictures with wrap-around, zooms by keys and buttons, and closes', async () => {
    const p = await openPage({ hash: '#/detail/9', bridge: { answers: infos(game) } });
    await settle(p);
    await p.page.getByTestId('shot-tile').nth(1).click();
    await shown(p.page.getByTestId('viewer'));
    expect(await position(p)).toBe('2 / 3');
    for (const [key, expected] of [
      ['ArrowRight', '3 / 3'],
      ['ArrowRight', '1 / 3'],
      ['ArrowLeft', '3 / 3'],
    ]) {
      await p.page.keyboard.press(key);
      await eventually(() => position(p), expected);
    }
    for (const [key, expected] of [
      ['+', '125%'],
      ['=', '156%'],
      ['+', '195%'],
      ['0', '100%'],
      ['-', '100%'],
      ['=', '125%'],
      ['_', '100%'],
    ]) {
      await p.page.keyboard.press(key);
      await eventually(() => zoom(p), expected);
    }
    expect(await p.page.getByLabel('缩小').isDisabled()).toBe(true);
    expect(await p.page.getByLabel('还原').isDisabled()).toBe(true);
    await p.page.getByLabel('放大').click();
    await eventually(() => zoom(p), '125%');
    // A new picture starts unzoomed.
    await p.page.getByTestId('viewer-thumbs').locator('button').first().click();
    await eventually(() => position(p), '1 / 3');
    expect(await zoom(p)).toBe('100%');
    for (let i = 0; i < 10; i++) await p.page.keyboard.press('+');
    await eventually(() => zoom(p), '600%');
    expect(await p.page.getByLabel('放大').isDisabled()).toBe(true);

    await p.page.keyboard.press('Escape');
    await notShown(p.page.getByTestId('viewer'));
    await p.page.getByTestId('shot-tile').first().click();
    await shown(p.page.getByTestId('viewer'));
    // A press on the dark layer beside the picture closes it; one on the toolbar does not.
    await p.page.getByTestId('viewer-zoom').click();
    expect(await p.page.getByTestId('viewer').count()).toBe(1);
    await p.page.mouse.click(4, 400);
    await notShown(p.page.getByTestId('viewer'));
  });

  it('zooms about the pointer (wheel, double-click) without scrolling the page, and pans while zoomed', async () => {
    const p = await openPage({ hash: '#/detail/9', bridge: { answers: infos(game) } });
    await settle(p);
    await p.page.getByTestId('shot-tile').first().click();
    await shown(p.page.getByTestId('viewer'));
    // The stage settles (its picture and texts laid out) before the pointer is placed against it.
    let stage = await p.page.getByTestId('viewer-stage').boundingBox();
    for (let i = 0; i < 50; i++) {
      await p.page.waitForTimeout(100);
      const now = await p.page.getByTestId('viewer-stage').boundingBox();
      if (stage && now && JSON.stringify(now) === JSON.stringify(stage)) break;
      stage = now;
    }
    if (!stage) throw new Error('no stage');
    const cx = stage.x + stage.width / 2;
    const cy = stage.y + stage.height / 2;
    const scrolled = () => p.page.getByTestId('content').evaluate((c) => c.scrollTop);
    const scrolledBefore = await scrolled();

    // A wheel turn up near a corner: the point under the pointer stays where it is.
    await p.page.mouse.move(cx - 200, cy - 100);
    await p.page.mouse.wheel(0, -100);
    await eventually(() => zoom(p), '118%');
    const [x, y] = await offset(p);
    expect(x).toBeCloseTo(-200 - 1.18 * -200, 5);
    expect(y).toBeCloseTo(-100 - 1.18 * -100, 5);
    expect(await scrolled()).toBe(scrolledBefore);
    // Below 100 % it snaps back, centred.
    await p.page.mouse.wheel(0, 100);
    await p.page.mouse.wheel(0, 100);
    await eventually(() => offset(p), [0, 0]);
    expect(await zoom(p)).toBe('100%');

    await p.page.mouse.dblclick(cx + 100, cy);
    await eventually(() => zoom(p), '250%');
    expect((await offset(p))[0]).toBeCloseTo(100 - 2.5 * 100, 5);
    // Drag: the offset follows the pointer from the press.
    const [sx, sy] = await offset(p);
    await p.page.mouse.move(cx, cy);
    await p.page.mouse.down();
    await p.page.mouse.move(cx + 30, cy + 40, { steps: 3 });
    await p.page.mouse.up();
    await eventually(() => offset(p), [sx + 30, sy + 40]);
    await p.page.mouse.dblclick(cx, cy);
    await eventually(() => zoom(p), '100%');
    expect(await offset(p)).toEqual([0, 0]);
  });

  it('with one picture has no arrows and no thumbnails, and the arrow keys keep it', async () => {
    const p = await openPage({ hash: '#/detail/9', bridge: { answers: infos(portalGame(9, { allscreens: ['shot/1.png'] })) } });
    await settle(p);
    await p.page.getByTestId('shot-tile').click();
    await shown(p.page.getByTestId('viewer'));
    await p.page.keyboard.press('ArrowLeft');
    expect(await position(p)).toBe('1 / 1');
    expect(await p.page.locator('.viewer-arrow').count()).toBe(0);
    expect(await p.page.getByTestId('viewer-thumbs').count()).toBe(0);
  });
});
