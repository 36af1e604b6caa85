import { describe, expect, it } from 'vitest';
import { eventually, go, openPage, settle, shown } from './support/harness';

const probe = '<img src=x onerror="window.__xss=1"><script>window.__xss=2</script>';
const xss = () => (window as unknown as { __xss?: number }).__xss;

describe('text from the native side and the portal', () => {
  it('is shown as text wherever the frame shows it', async () => {
    const p = await openPage({ bridge: { answers: { loadSettings: [['settingsLoaded', JSON.stringify({ appVersion: probe })]] } } });
    await eventually(() => p.page.getByTestId('app-version').textContent(), `V ${probe}`);
    await p.emit('failed', probe);
    await eventually(() => p.page.getByTestId('notice').textContent(), probe);
    // A route's first segment names the placeholder (the probe's own "/" would end it).
    const routeProbe = '<img src=x onerror="window.__xss=4">';
    await p.emit('navigate', routeProbe);
    await eventually(() => p.page.getByTestId('view-placeholder').locator('h1').textContent(), routeProbe);
    await p.tick(100);
    expect(await p.page.evaluate(xss)).toBeUndefined();
    expect(await p.page.locator('#root script, #root img[src=x]').count()).toBe(0);
  });
});

describe('the top frame', () => {
  it('never follows a link: web addresses go to the system browser, others nowhere', async () => {
    const p = await openPage();
    await settle(p);
    const before = p.page.url();
    for (const href of ['https://example.test/help', 'javascript:window.__xss=3', 'file:///etc/passwd', '/elsewhere.html']) {
      await p.page.evaluate((h) => {
        const a = document.createElement('a');
        a.href = h;
        a.textContent = 'link';
        document.querySelector('main')?.appendChild(a);
        a.click();
        a.remove();
      }, href);
    }
    await settle(p);
    expect(p.page.url()).toBe(before);
    expect(await p.callsOf('openUrl')).toEqual([['https://example.test/help']]);
    expect(await p.page.evaluate(xss)).toBeUndefined();
  });
});

describe('listeners', () => {
  it('every route visited five times leaves the channel connections where they were', async () => {
    const p = await openPage();
    await settle(p);
    const routes = ['featured', 'ranking/latest', 'classify', 'classify/x', 'detail/1', 'detail/2', 'mygame', 'download', 'gamepad', 'settings', 'foo'];
    const round = async () => {
      for (const r of routes) {
        await go(p, `/${r}`);
        await shown(p.page.locator('.view-slot:not([hidden])').first());
        await settle(p);
      }
      await go(p, '/featured');
      await shown(p.page.getByTestId('view-featured'));
      await settle(p);
    };
    await round();
    const baseline = await p.standin<Record<string, number>>('connectionCounts');
    for (let i = 0; i < 4; i++) await round();
    expect(await p.standin<Record<string, number>>('connectionCounts')).toEqual(baseline);
    // The frame itself listens to what it shows: navigation, failures, download starts, window state, theme.
    for (const s of ['navigate', 'failed', 'downloadStarted', 'maximizedChanged', 'themeChanged']) expect(baseline[s], s).toBe(1);
  }, 180000);
});
