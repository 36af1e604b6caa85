import { describe, expect, it } from 'vitest';
import { entered, openPage, screenshotPath, settle, shown } from './support/harness';

// Pictures of the frame for review, written to LM_WEB_SCREENSHOT_DIR (the build folder's
// webui-screenshots under ctest).
describe('screenshots of the frame', () => {
  it.each([
    ['dark', 1],
    ['dark', 2],
    ['light', 1],
    ['light', 2],
  ] as const)('%s theme, language %i', async (theme, lang) => {
    const p = await openPage({
      hash: '#/featured',
      viewport: { width: 1280, height: 800 },
      bridge: { properties: { theme, lang }, answers: { loadSettings: [['settingsLoaded', '{"appVersion":"1.1.3"}']] } },
    });
    await settle(p);
    await shown(p.page.getByTestId('view-featured'));
    await p.page.locator('.search-box input').fill('mario');
    await p.emit('downloadStarted', 1);
    await p.tick(300);
    // Let the entry animations (which run on the browser's own time) finish.
    await entered(p);
    // The Latin fonts come from the page's own folder.
    expect(await p.page.evaluate(async () => (await document.fonts.ready, document.fonts.check('16px Inter')))).toBe(true);
    const name = `frame-${theme}-${lang === 2 ? 'en' : 'zh'}.png`;
    await p.page.screenshot({ path: screenshotPath(name) });
  });
});
