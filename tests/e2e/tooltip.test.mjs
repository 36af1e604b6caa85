// The page's tool tips in the real program, as a person meets them with a hostile portal (the
// demo portal's first game has a name of 5,000 characters without a blank that starts with
// markup): the mouse resting on that card name shows a tip within the screen, broken into lines,
// and a button's tip stays one short line; in Chinese and English, light and dark. The tip is a
// window of its own: its place and size are read from the display.

import './support/machine.mjs';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { waitFor } from './support/cdp.mjs';
import { artifactsDir, DemoPortal, Lumora } from './support/lumora.mjs';
import { screenSize, XDisplay } from './support/xdisplay.mjs';

const shots = artifactsDir('tooltip');
const longCard = '[data-testid=hot-row] .card-name';
let display;
let portal;
let app;

/** The program's visible windows of any size, by id. */
const windows = () => display.visibleWindows('lumora', 1);

/** The real pointer, as a person moves it. */
const pointTo = (x, y) => display.xdotool('mousemove', String(Math.round(x)), String(Math.round(y)));

/**
 * Moves the pointer onto the element and rests it there until a window other than `others`
 * shows: the tip. The engine learns the title under the pointer on its own time and the tip is
 * asked for once the pointer rests, so the pointer moves by a pixel while no tip shows yet.
 */
async function hover(page, origin, selector, others) {
  const at = await waitFor(() => page.centre(selector), `a visible ${selector}`, 10000);
  const x = origin.x + at.x;
  const y = origin.y + at.y;
  pointTo(x, y);
  await page.waitFor(`document.querySelector(${JSON.stringify(selector)}).matches(':hover')`, `the pointer on ${selector}`, 20000);
  let nudges = 0;
  let nudged = Date.now();
  const id = await waitFor(
    () => {
      const tip = windows().find((w) => !others.includes(w));
      if (!tip && Date.now() - nudged > 1500) {
        pointTo(x + (++nudges % 2), y); // one pixel aside and back: each a move
        nudged = Date.now();
      }
      return tip;
    },
    `the tip of ${selector}`,
    30000,
  );
  return display.windowRect(id);
}

/** Moves the pointer off the window and waits until no tip shows. */
async function pointAway(others) {
  pointTo(2, 2);
  await waitFor(() => windows().every((w) => others.includes(w)), 'the tip to hide', 20000);
}

/** The pointer is off the window and no tip shows when a look is checked, and so after it. */
async function checkLook(page, look) {
  const others = windows(); // the window and its tray icon
  const [main] = display.visibleWindows('lumora');
  const frame = display.windowRect(main);
  // Where the page's origin lies on the screen: the page is told where the pointer is.
  await page.evaluate(`window.__pointer = null; addEventListener('mousemove', (e) => { window.__pointer = [e.clientX, e.clientY]; }, true); true`);
  const probe = { x: frame.x + Math.round(frame.width / 2), y: frame.y + Math.round(frame.height / 2) };
  pointTo(probe.x, probe.y);
  const [cx, cy] = await page.waitFor('window.__pointer', 'the pointer in the page', 20000);
  const origin = { x: probe.x - cx, y: probe.y - cy };
  await pointAway(others);
  const screen = { x: 0, y: 0, ...screenSize };
  const inside = (r) => r.x >= screen.x && r.y >= screen.y && r.x + r.width <= screen.width && r.y + r.height <= screen.height;

  const long = await hover(page, origin, longCard, others);
  writeFileSync(join(shots, `${look}-long-name.png`), display.screenshot());
  assert.ok(inside(long), `the long name's tip ${JSON.stringify(long)} within the screen ${JSON.stringify(screen)}`);
  assert.ok(long.width <= screen.width / 2 + 40, `the long name's tip ${long.width} px wide`);
  assert.ok(long.height >= 100, `the long name's tip broken into lines: ${long.height} px high`);
  await pointAway(others);

  const button = await hover(page, origin, '[data-testid=maximize]', others);
  writeFileSync(join(shots, `${look}-button.png`), display.screenshot());
  assert.ok(inside(button), `the button's tip ${JSON.stringify(button)} within the screen`);
  assert.ok(button.height < 40 && button.width < 200, `the button's tip one short line: ${JSON.stringify(button)}`);
  await pointAway(others);
}

describe("the page's tool tips in the program", { timeout: 600000 }, () => {
  before(async () => {
    display = await XDisplay.start();
    portal = await DemoPortal.start({ longName: true });
  });

  after(async () => {
    await app?.stop();
    await portal?.stop();
    await display?.stop();
  });

  for (const [lang, settings] of [
    ['zh', {}],
    ['en', { NextLang: 2 }],
  ]) {
    it(`show a long card name within the screen and a button's tip in one line (${lang}, light and dark)`, async () => {
      await app?.stop(); // the copy of a test that failed
      pointTo(2, 2);
      app = await Lumora.start({ display, portal, name: `tooltip-${lang}`, settings: { CheckUpdate: 0, ...settings } });
      const page = await app.ready(await app.page());
      await page.waitFor(`document.querySelector('${longCard}')?.title.length === 5000`, 'the long card name', 60000);
      for (const theme of ['light', 'dark']) {
        if (theme === 'dark') {
          await page.click('.theme-toggle');
          await page.waitFor(`document.documentElement.getAttribute('data-theme') === 'dark'`, 'the dark theme');
        }
        await checkLook(page, `${lang}-${theme}`);
      }
      await app.stop();
      app = undefined;
    });
  }
});
