import { describe, expect, it } from 'vitest';
import { eventually, go, notShown, openPage, settle, shown, type PageUnderTest } from './support/harness';

/** Slots that the title bar's presses sent, in order. */
async function windowCalls(p: PageUnderTest): Promise<string[]> {
  const all = (await p.page.evaluate(() =>
    (window as unknown as { __standin: { calls: Array<{ slot: string }> } }).__standin.calls.map((c) => c.slot),
  )) as string[];
  return all.filter((s) => s === 'startWindowDrag' || s === 'toggleMaximizeWindow');
}

/** A press on the empty middle of the title bar. */
async function pressBar(p: PageUnderTest, button: 'left' | 'right' = 'left') {
  const box = await p.page.getByTestId('title-bar').boundingBox();
  if (!box) throw new Error('no title bar');
  await p.page.mouse.move(box.x + box.width * 0.6, box.y + box.height / 2);
  await p.page.mouse.down({ button });
  await p.page.mouse.up({ button });
}

describe('title bar', () => {
  it.each([
    [300, ['startWindowDrag', 'toggleMaximizeWindow']],
    [399, ['startWindowDrag', 'toggleMaximizeWindow']],
    [400, ['startWindowDrag', 'startWindowDrag']],
    [500, ['startWindowDrag', 'startWindowDrag']],
  ])('two presses %i ms apart send %j', async (gap, expected) => {
    const p = await openPage();
    await settle(p);
    await pressBar(p);
    await p.tick(gap);
    await pressBar(p);
    await eventually(() => windowCalls(p), expected);
  });

  it('a third quick press after a toggle starts a drag again; other buttons send nothing', async () => {
    const p = await openPage();
    await settle(p);
    await pressBar(p);
    await p.tick(100);
    await pressBar(p);
    await p.tick(100);
    await pressBar(p);
    await pressBar(p, 'right');
    await eventually(() => windowCalls(p), ['startWindowDrag', 'toggleMaximizeWindow', 'startWindowDrag']);
  });

  it('presses on the search box, the theme toggle, the avatar and the window buttons never drag', async () => {
    const p = await openPage({ bridge: { returns: { isMaximized: false } } });
    await settle(p);
    for (const target of ['.search-box input', '.search-box', '.theme-toggle', '.avatar-button', '[data-testid=minimize]', '[data-testid=maximize]']) {
      await p.page.locator(target).first().dispatchEvent('mousedown', { button: 0 });
    }
    await p.page.locator('.avatar-button').click();
    await settle(p);
    expect(await windowCalls(p)).toEqual([]);
  });

  it('does nothing before the bridge is connected', async () => {
    const p = await openPage({ bridge: { hold: true } });
    await pressBar(p);
    await p.tick(100);
    await pressBar(p);
    await p.page.getByTestId('close').click();
    await p.standin('connect');
    await settle(p);
    expect(await windowCalls(p)).toEqual([]);
  });

  it('window buttons call the window slots and the maximise button follows the window state', async () => {
    const p = await openPage({ bridge: { returns: { isMaximized: true } } });
    const maximize = p.page.getByTestId('maximize');
    await eventually(() => maximize.getAttribute('title'), '还原');
    await p.emit('maximizedChanged', false);
    await eventually(() => maximize.getAttribute('title'), '最大化');
    await p.page.getByTestId('minimize').click();
    await maximize.click();
    await p.page.getByTestId('close').click();
    await settle(p);
    for (const slot of ['minimizeWindow', 'toggleMaximizeWindow', 'closeWindow']) expect(await p.callsOf(slot), slot).toEqual([[]]);
  });
});

describe('search box', () => {
  it('searches for the trimmed text, ignores blanks, keeps its text across routes and shows only where it belongs', async () => {
    const p = await openPage({ hash: '#/featured' });
    const input = p.page.locator('.search-box input');
    expect(await input.getAttribute('placeholder')).toBe('搜索游戏、平台或资源...');
    await input.fill('   ');
    await input.press('Enter');
    expect(await p.page.evaluate(() => location.hash)).toBe('#/featured');
    await input.fill('  a b ');
    await input.press('Enter');
    await eventually(() => p.page.evaluate(() => location.hash), '#/classify/a%20b');
    await eventually(() => p.page.locator('.view-slot:not([hidden]) [data-keyword]').getAttribute('data-keyword'), 'a b');
    for (const [hash, present] of [
      ['/mygame', false],
      ['/detail/3', true],
      ['/settings', false],
      ['/ranking/latest', true],
    ] as const) {
      await go(p, hash);
      if (present) await shown(input);
      else await notShown(p.page.locator('.search-box'));
    }
    expect(await input.inputValue()).toBe('  a b ');
    await p.page.locator('.search-clear').click();
    expect(await input.inputValue()).toBe('');
    await notShown(p.page.locator('.search-clear'));
  });
});

describe('notices', () => {
  it('a newer notice replaces the shown one and stays 4 s from its own arrival', async () => {
    const p = await openPage();
    await settle(p);
    const notice = p.page.getByTestId('notice');
    await p.emit('failed', 'Already in download list');
    await eventually(() => notice.textContent(), 'Already in download list');
    expect(await notice.getAttribute('data-kind')).toBe('error');
    await p.tick(2000);
    await p.emit('downloadStarted', 42);
    await eventually(() => notice.textContent(), '已加入下载队列');
    expect(await notice.getAttribute('data-kind')).toBe('ok');
    await p.tick(3999);
    await shown(notice);
    await p.tick(1);
    await notShown(notice);
  });

  it('an empty failure message shows the page text', async () => {
    const p = await openPage({ query: '?lang=en', bridge: { properties: { lang: 2 } } });
    await settle(p);
    await p.emit('failed', '');
    await eventually(() => p.page.getByTestId('notice').textContent(), 'Operation failed. Please try again later.');
  });
});

describe('side navigation', () => {
  it('shows the version of the settings answer, and "—" without it', async () => {
    const p = await openPage({ bridge: { answers: { loadSettings: [['settingsLoaded', '{"appVersion":"1.1.3"}']] } } });
    await eventually(() => p.page.getByTestId('app-version').textContent(), 'V 1.1.3');
    const none = await openPage({ bridge: 'none' });
    await eventually(() => none.page.getByTestId('app-version').textContent(), 'V —');
    const late = await openPage();
    await settle(late);
    await late.tick(10000);
    await eventually(() => late.page.getByTestId('app-version').textContent(), 'V —');
  });

  it('goes to the route of a clicked item', async () => {
    const p = await openPage();
    await p.page.locator('.nav-item[data-route=download]').click();
    await eventually(() => p.page.evaluate(() => location.hash), '#/download');
    await shown(p.page.getByTestId('view-download'));
  });
});
