// The real program's page, driven through the engine's debugging port: what the program
// publishes to the page, every route in both themes and both languages without a page error,
// the theme toggle, and the restarts (language change, cache-clearing shortcut) that end the
// process with a fresh copy and a fresh page.

import './support/machine.mjs';
import assert from 'node:assert/strict';
import { existsSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { contractTable, onBridge, publishedTable } from './support/bridge.mjs';
import { waitFor } from './support/cdp.mjs';
import { alive, artifactsDir, DemoPortal, Lumora } from './support/lumora.mjs';
import { XDisplay } from './support/xdisplay.mjs';

const shots = artifactsDir('page');
let display;
let portal;
let app;
let page;
let shotCount = 0;

/** The program's end, or an error after `ms`. */
const endOf = (ms) =>
  Promise.race([app.exited, new Promise((_, reject) => setTimeout(() => reject(new Error(`the program did not end within ${ms} ms`)), ms))]);

async function shoot(name) {
  await new Promise((r) => setTimeout(r, 400)); // let pictures and transitions settle
  const file = join(shots, `${String(++shotCount).padStart(2, '0')}-${name}.png`);
  writeFileSync(file, display.screenshot('lumora'));
}

/** The language and theme the page shows now, e.g. "zh-CN dark". */
const pageLook = () => page.evaluate(`document.documentElement.lang + ' ' + document.documentElement.getAttribute('data-theme')`);

/** The routes a person reaches: by the side navigation where it has an entry, else by a link. */
async function tour(look) {
  const someGame = 100001; // the demo portal's first game
  const stops = [
    { view: 'featured', nav: 'featured' },
    { view: 'ranking', hash: 'ranking/latest' },
    { view: 'classify', nav: 'classify' },
    { view: 'detail', hash: `detail/${someGame}` },
    { view: 'mygame', nav: 'mygame' },
    { view: 'download', nav: 'download' },
    { view: 'gamepad', nav: 'gamepad' },
    { view: 'settings', nav: 'settings' },
  ];
  for (const stop of stops) {
    if (stop.nav) await page.click(`.nav-item[data-route=${stop.nav}]`);
    else await page.evaluate(`location.hash = '/${stop.hash}'`);
    await page.waitFor(
      `[...document.querySelectorAll('[data-testid^="view-${stop.view}"]')].some((e) => e.getBoundingClientRect().width > 0)`,
      `the ${stop.view} view`,
    );
    await shoot(`${look.replace(' ', '-')}-${stop.view}`);
  }
  // A keyword typed into the search box and sent with Enter opens the search results.
  await page.click('.nav-item[data-route=featured]');
  // The box keeps the last keyword, as a person sees it: it is selected and typed over.
  await page.click('.search-box input');
  await page.evaluate(`document.querySelector('.search-box input').select()`);
  await page.type('mario');
  await page.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
  await page.send('Input.dispatchKeyEvent', { type: 'char', text: '\r' });
  await page.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 });
  await page.waitFor(`location.hash === '#/classify/mario'`, 'the search route');
  await page.click('.nav-item[data-route=featured]');
}

function assertNoPageErrors() {
  assert.deepEqual(page.exceptions, [], 'uncaught page exceptions');
  assert.deepEqual(page.consoleErrors, [], 'page console errors');
  const webWarnings = app.log().split('\n').filter((l) => / [WE] \| \[web\]/.test(l));
  assert.deepEqual(webWarnings, [], 'page errors in the program log');
}

describe('the page inside the program', { timeout: 600000 }, () => {
  before(async () => {
    display = await XDisplay.start();
    portal = await DemoPortal.start();
    app = await Lumora.start({ display, portal, name: 'page' });
    page = await app.ready(await app.page());
  });

  after(async () => {
    await app?.stop();
    await portal?.stop();
    await display?.stop();
  });

  it('gets exactly the members of the contract module from the program', async () => {
    const contract = await contractTable();
    const live = await publishedTable(page);
    // The channel's page library adds the notify signals of properties first, so signals are
    // compared as sets; slots keep the order of the method table.
    assert.deepEqual(
      { properties: Object.keys(live.properties), signals: [...live.signals].sort(), slots: live.slots },
      {
        properties: contract.properties.map((p) => p.name),
        signals: contract.signals.map((s) => s.name).sort(),
        slots: contract.slots.map((s) => s.name),
      },
    );
    // The picture host is the portal's; a fresh start follows the system's language (Chinese here)
    // and the light theme.
    assert.equal(live.properties.imageBaseUrl.replace(/\/$/, ''), portal.env.LM_PORTAL_IMAGE_HOST.replace(/\/$/, ''));
    assert.deepEqual([live.properties.lang, live.properties.theme], [1, 'light']);
  });

  it('shows every route in Chinese and the light theme without a page error', async () => {
    assert.equal(await pageLook(), 'zh-CN light');
    await tour('zh light');
    assertNoPageErrors();
  });

  it('switches the theme from the title bar: the setting is written and comes back from the program', async () => {
    await onBridge(page, `function () {
      window.__themesSeen = [];
      this.themeChanged.connect((t) => window.__themesSeen.push(t));
      return true;
    }`);
    await page.click('.theme-toggle');
    await page.waitFor(`window.__themesSeen.includes('dark')`, 'themeChanged("dark") from the program', 10000);
    await waitFor(() => app.settings().Theme === '2', 'Theme=2 in the settings file', 10000);
    assert.equal(await pageLook(), 'zh-CN dark');
    assert.equal((await publishedTable(page)).properties.theme, 'dark');
    await tour('zh dark');
    assertNoPageErrors();
  });

  it('restarts in English after the language is changed: a new process and a new page', async () => {
    const oldPid = app.pid;
    const oldTarget = page.target.id;
    await page.click('.nav-item[data-route=settings]');
    await page.click('[data-testid=language-row] [data-lang-choice="2"]', { opensModal: true });
    // The page asks before the restart; its confirmation box is the program's message box (the
    // page waits for it, so nothing is asked of the page meanwhile): OK, its default.
    await waitFor(() => display.visibleWindows('lumora').length > 1, 'the confirmation box', 10000);
    await shoot('zh-language-confirm');
    display.pressKeys('lumora', 'Return', display.visibleWindows('lumora').at(-1));
    const ended = await endOf(30000);
    assert.deepEqual(ended, { code: 0, signal: null }, 'the first copy ends normally after asking for the restart');
    assert.match(app.log(), /restart/i);
    const newPid = await app.followRestart(oldPid);
    page = await app.ready(await app.page({ fresh: true }));
    assert.notEqual(page.target.id, oldTarget);
    assert.notEqual(newPid, oldPid);
    assert.equal(app.settings().NextLang, '2');
    assert.equal((await publishedTable(page)).properties.lang, 2);
    assert.match(await pageLook(), /^en /);
    assert.equal(await page.evaluate(`document.querySelector('.nav-item[data-route=featured]').textContent.trim()`), 'Home');
    const look = await pageLook();
    await tour(look);
    // The other theme in English too.
    await page.click('.theme-toggle');
    await page.waitFor(`document.documentElement.getAttribute('data-theme') !== '${look.split(' ')[1]}'`, 'the other theme');
    await tour(await pageLook());
    assertNoPageErrors();
  });

  it('starts again after the cache-clearing shortcut, with tmp and cache emptied', async () => {
    const oldPid = app.restartedPid ?? app.pid;
    const marks = [join(app.dataDir, 'tmp', 'left-over'), join(app.dataDir, 'cache', 'left-over')];
    for (const mark of marks) writeFileSync(mark, 'x');
    display.pressKeys('lumora', 'ctrl+alt+shift+Delete');
    await waitFor(() => !alive(oldPid), 'the first copy to end', 20000);
    await app.followRestart(oldPid);
    const oldTarget = page.target.id;
    page = await app.ready(await app.page({ fresh: true }));
    assert.notEqual(page.target.id, oldTarget);
    assert.deepEqual(marks.filter(existsSync), []);
    await shoot('after-restart');
    assertNoPageErrors();
  });
});
