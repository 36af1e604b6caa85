// The person's road in the real program, through its own page: the featured page shows the demo
// portal's games, a game's page, get, the source dialog, confirm, the download list until the
// task is finished (the game's files on disk and its library row, its emulator and, where the
// emulator needs one, the runtime component), my games, start: the demo emulator runs the game
// and, when it ends, the window is back in front; once, the game is then deleted and its page
// offers to get it again. Once for each look (both themes, both
// languages, chosen by the settings the program starts with), each with a game of its own, with
// a picture of every step. And the road of a game whose runtime component cannot be installed:
// the person is told why it cannot start, and nothing is fetched again in a loop, also after a
// restart.

import './support/machine.mjs';
import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, describe, it } from 'node:test';
import { waitFor } from './support/cdp.mjs';
import { artifactsDir, DemoPortal, Lumora } from './support/lumora.mjs';
import { XDisplay } from './support/xdisplay.mjs';

const shots = artifactsDir('road');
const demoNames = [
  'Demo Quest', 'Pixel Racer', 'Star Drifter', 'Lumora Raceway', 'Castle Jumper', 'Pocket Garden',
  'Moon Runner', 'Crystal Tale', 'Neon Brawler', 'Desk Explorer', 'Sea Breeze', 'Tiny Knight',
];
const finished = 7; // the download engine's status of a finished task

// Each look with its own game; the first game's emulator needs the portal's runtime component.
const looks = [
  { name: 'zh-light', settings: { NextLang: 1, Theme: 1 }, html: 'zh-CN light', game: { id: 100007, name: 'Moon Runner', component: 1 }, remove: true },
  { name: 'zh-dark', settings: { NextLang: 1, Theme: 2 }, html: 'zh-CN dark', game: { id: 100001, name: 'Demo Quest' } },
  { name: 'en-light', settings: { NextLang: 2, Theme: 1 }, html: 'en light', game: { id: 100003, name: 'Star Drifter' } },
  { name: 'en-dark', settings: { NextLang: 2, Theme: 2 }, html: 'en dark', game: { id: 100012, name: 'Tiny Knight' } },
];

let display;
let portal;

/**
 * The person's way to a game: featured page, the game's page, get, the source dialog, confirm,
 * the download list until the task is finished. Returns the expression of the task's row.
 */
async function fetchFromFeatured(page, game, shoot) {
  // Featured: the portal's own games, not the page's demo data.
  const cardNames = () =>
    page.evaluate(`[...document.querySelectorAll('[data-testid=view-featured] [data-gameid]')].map((e) => e.textContent)`);
  await waitFor(async () => (await cardNames()).length >= 6, 'the featured games');
  for (const text of await cardNames()) assert.ok(demoNames.some((n) => text.includes(n)), `a card not of the portal: ${text}`);
  await shoot('featured');

  // The game's page, then get: the source dialog names the game.
  await page.click(`[data-testid=view-featured] [data-gameid="${game.id}"]`);
  await page.waitFor(`document.querySelector('[data-testid=detail-action]')?.dataset.action === 'get'`, 'the get button');
  assert.match(await page.evaluate(`document.querySelector('[data-testid="view-detail-${game.id}"]').textContent`), new RegExp(game.name));
  await shoot('detail');
  await page.click('[data-testid=detail-action]');
  await page.waitFor(`document.querySelector('[data-testid=download-source] .source-name')?.textContent === ${JSON.stringify(game.name)}`, 'the source dialog');
  await shoot('source-dialog');

  // Confirm: the dialog closes, the detail button follows the task, the list shows it.
  await page.click('[data-testid=source-download]');
  await page.waitFor(`!document.querySelector('[data-testid=download-source]')`, 'the source dialog to close');
  await page.waitFor(`document.querySelector('[data-testid=detail-action]')?.dataset.action !== 'get'`, 'the button to follow the task');
  await shoot('confirmed');
  await page.click('.nav-item[data-route=download]');
  const row = `[...document.querySelectorAll('.download-row')].find((r) => r.querySelector('.download-name')?.textContent === ${JSON.stringify(game.name)})`;
  await page.waitFor(`!!${row}`, 'the task in the download list');
  await shoot('downloading');
  await page.waitFor(`${row}?.dataset.status === '${finished}'`, 'the task to finish', 120000);
  assert.equal(await page.evaluate(`${row}.querySelector('.progress-number').textContent`), '100%');
  await shoot('finished');
  return row;
}

describe('from the featured page to a running game', { timeout: 900000 }, () => {
  after(async () => {
    await portal?.stop();
    await display?.stop();
  });

  for (const look of looks) {
    it(`carries ${look.game.name} to the demo emulator (${look.name})`, async () => {
      display ??= await XDisplay.start();
      portal ??= await DemoPortal.start();
      const { game } = look;
      // The emulator the program starts inherits its environment: it writes its record there.
      const recordFile = join(shots, `${look.name}-emulator-record.json`);
      rmSync(recordFile, { force: true });
      const app = await Lumora.start({ display, portal, name: `road-${look.name}`, settings: look.settings, env: { LM_DEMO_EMU_RECORD: recordFile } });
      let step = 0;
      const shoot = async (what, whole = false) => {
        await new Promise((r) => setTimeout(r, 400)); // let pictures and transitions settle
        const file = join(shots, `${look.name}-${String(++step).padStart(2, '0')}-${what}.png`);
        writeFileSync(file, display.screenshot(whole ? null : 'lumora'));
      };
      try {
        const page = await app.ready(await app.page());
        assert.equal(
          await page.evaluate(`document.documentElement.lang + ' ' + document.documentElement.getAttribute('data-theme')`),
          look.html,
        );

        const row = await fetchFromFeatured(page, game, shoot);
        assert.equal(await page.evaluate(`!!${row}.querySelector('.download-reason')`), false, 'the finished task lacks nothing');

        // Where the data lands: the library row, the files, the emulator and the component.
        const [stored] = app.query(`SELECT installed, save_menu, CAST(filenames AS TEXT) AS files, emu_type FROM Game WHERE id = ${game.id}`);
        assert.equal(stored?.installed, 1, 'the game is installed in the library');
        const files = JSON.parse(stored.files).map((f) => join(stored.save_menu, f));
        assert.ok(files.length > 0, 'the row lists the game files');
        for (const file of files) assert.ok(existsSync(file) && statSync(file).size > 0, `${file} on disk`);
        assert.ok(stored.save_menu.startsWith(app.gamesDir), `${stored.save_menu} inside ${app.gamesDir}`);
        const [emulator] = app.query(`SELECT installed FROM Emulator WHERE emu_type = ${stored.emu_type}`);
        assert.equal(emulator?.installed, 1, 'its emulator is installed');
        if (game.component) {
          const marked = readFileSync(join(app.dataDir, 'installed_modules.txt'), 'utf8').split('\n');
          assert.ok(marked.includes(String(game.component)), 'the runtime component is installed');
        }

        // My games, start: the demo emulator runs the game; the window comes back when it ends.
        await page.click('.nav-item[data-route=mygame]');
        const card = `[data-testid=library-card][data-id="${game.id}"]`;
        await page.waitFor(`!!document.querySelector('${card}')`, 'the game in my games');
        await shoot('my-games');
        const [windowId] = display.visibleWindows('lumora');
        await page.click(`${card} [data-testid=library-play]`);
        const emulatorWindow = await waitFor(() => display.xdotool('search', '--onlyvisible', '--name', '^Demo emulator$')[0], 'the emulator window', 30000);
        const record = JSON.parse(readFileSync(recordFile, 'utf8'));
        // The game's file, or the ASCII-named alias beside it that some emulators are given.
        const given = record.args.at(-1);
        assert.equal(dirname(given), stored.save_menu);
        assert.ok(files.some((f) => readFileSync(given).equals(readFileSync(f))), `${given} is the game`);
        assert.equal(record.cwd, dirname(record.program), 'the emulator runs in its own folder');
        await shoot('emulator-running', true);
        // The person leaves the program minimised while playing, then closes the emulator.
        display.xdotool('windowminimize', '--sync', windowId);
        display.pressKeys('Demo emulator', 'alt+F4', emulatorWindow);
        await waitFor(() => display.xdotool('search', '--onlyvisible', '--name', '^Demo emulator$').length === 0, 'the emulator to end', 20000);
        await waitFor(() => display.visibleWindows('lumora').includes(windowId), 'the window back on screen', 20000);
        await waitFor(() => display.xdotool('getactivewindow')[0] === windowId, 'the window in front', 20000);
        assert.match(app.log(), new RegExp(`game ${game.name} over`));
        await shoot('back-from-game');

        if (look.remove) {
          // Deleted from my games: its page offers to get it again, not to launch it.
          await page.click(`${card} [data-testid=library-menu-button]`);
          await page.click(`${card} [data-testid=library-menu] .danger`);
          await page.click('[data-testid=confirm-delete]');
          await page.waitFor(`!document.querySelector('${card}')`, 'the game to leave my games');
          assert.deepEqual(app.query(`SELECT id FROM Game WHERE id = ${game.id}`), []);
          for (const file of files) assert.ok(!existsSync(file), `${file} removed`);
          await page.click('.nav-item[data-route=featured]');
          await page.click(`[data-testid=view-featured] [data-gameid="${game.id}"]`);
          await page.waitFor(`document.querySelector('[data-testid=detail-action]')?.dataset.action === 'get'`, 'get again');
          await shoot('deleted-detail');
        }
        assert.deepEqual(page.exceptions, [], 'uncaught page exceptions');
      } finally {
        await app.stop();
      }
    });
  }

  // The component's installer is signed by a publisher this program does not trust: it is
  // refused. The game still arrives; the finished task and every launch say what is missing and
  // why, and no launch queues the refused download again; after a restart too.
  it('says why a game whose component was refused cannot start, and queues nothing again', async () => {
    display ??= await XDisplay.start();
    portal ??= await DemoPortal.start();
    const game = { id: 100007, name: 'Moon Runner' };
    const { LM_TRUSTED_CA_FILE: _trusted, ...untrusting } = portal.env;
    const app = await Lumora.start({ display, portal: { env: untrusting }, name: 'road-refused', settings: { NextLang: 2, Theme: 2 } });
    let step = 0;
    const shoot = async (what) => {
      await new Promise((r) => setTimeout(r, 400));
      writeFileSync(join(shots, `refused-${String(++step).padStart(2, '0')}-${what}.png`), display.screenshot('lumora'));
    };
    const missing = 'Missing component Demo Runtime (its installer failed the signature check)';
    try {
      const page = await app.ready(await app.page());
      const row = await fetchFromFeatured(page, game, shoot);
      assert.equal(await page.evaluate(`${row}.querySelector('.download-reason')?.textContent`), missing);
      const [stored] = app.query(`SELECT installed FROM Game WHERE id = ${game.id}`);
      assert.equal(stored?.installed, 1, 'the game itself is installed');
      const marked = join(app.dataDir, 'installed_modules.txt');
      assert.ok(!existsSync(marked) || !readFileSync(marked, 'utf8').split('\n').includes('1'), 'the component is not installed');

      await page.click('.nav-item[data-route=mygame]');
      const card = `[data-testid=library-card][data-id="${game.id}"]`;
      await page.waitFor(`!!document.querySelector('${card}')`, 'the game in my games');
      const told = () => app.log().split('\n').filter((l) => l.includes(`${missing}: the game cannot start`)).length;
      for (let launch = 1; launch <= 2; ++launch) {
        await page.click(`${card} [data-testid=library-play]`);
        await waitFor(() => told() === launch, `the reason on launch ${launch}`, 20000);
        await shoot(`launch-${launch}`);
      }
      // Nothing was queued again: the one task of the game, no emulator download, no emulator.
      assert.equal(app.log().split('\n').filter((l) => l.includes('insert new task')).length, 1);
      assert.doesNotMatch(app.log(), /need download emu/);
      assert.deepEqual(display.xdotool('search', '--onlyvisible', '--name', '^Demo emulator$'), []);
      await page.click('.nav-item[data-route=download]');
      await page.waitFor(`document.querySelectorAll('.download-row[data-task]').length === 1`, 'one task in the list');
      await shoot('download-list');
      assert.deepEqual(page.exceptions, [], 'uncaught page exceptions');

      // After a restart the finished row still says what is missing. The new run tries the
      // installer once more: the launch that queued it says why when it is refused again, and
      // the next launch says it at once and queues nothing.
      const count = (text) => app.log().split('\n').filter((l) => l.includes(text)).length;
      const [toldBefore, insertedBefore] = [told(), count('insert new task')];
      await app.relaunch();
      const again = await app.ready(await app.page());
      await again.click('.nav-item[data-route=download]');
      await again.waitFor(`${row}?.querySelector('.download-reason')?.textContent === ${JSON.stringify(missing)}`, 'the reason of the restored row');
      await shoot('restarted-download-list');
      await again.click('.nav-item[data-route=mygame]');
      await again.waitFor(`!!document.querySelector('${card}')`, 'the game in my games');
      await again.click(`${card} [data-testid=library-play]`);
      await waitFor(() => told() === toldBefore + 1, 'the reason when the installer is refused again', 60000);
      assert.equal(count('insert new task'), insertedBefore + 1, 'the component was tried once more');
      await shoot('restarted-launch-1');
      await again.click(`${card} [data-testid=library-play]`);
      await waitFor(() => told() === toldBefore + 2, 'the reason on the next launch', 20000);
      assert.equal(count('insert new task'), insertedBefore + 1, 'nothing queued again');
      assert.equal(count('need download emu'), 1);
      assert.deepEqual(display.xdotool('search', '--onlyvisible', '--name', '^Demo emulator$'), []);
      await shoot('restarted-launch-2');
      assert.deepEqual(again.exceptions, [], 'uncaught page exceptions after the restart');
    } finally {
      await app.stop();
    }
  });
});
