// A start that goes wrong, as a person meets it: the game folder the settings name cannot be used
// (its drive is gone) and the portal does not answer. The settings dialog asks about the folder
// and the stored folder stays the user's; the loading page says the start failed and offers to
// try again; once the portal is back, the retry gets through and Home shows the portal's games.

import './support/machine.mjs';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { waitFor } from './support/cdp.mjs';
import { artifactsDir, DemoPortal, freePort, Lumora } from './support/lumora.mjs';
import { XDisplay } from './support/xdisplay.mjs';

const shots = artifactsDir('startup');
let display;
let portal;
let app;
let step = 0;
const scratch = mkdtempSync(join(tmpdir(), 'lumora-e2e-startup-'));

const shoot = async (what) => {
  await new Promise((r) => setTimeout(r, 400)); // let transitions settle
  writeFileSync(join(shots, `${String(++step).padStart(2, '0')}-${what}.png`), display.screenshot());
};

describe('a start without its game folder and without the portal', { timeout: 300000 }, () => {
  after(async () => {
    await app?.stop();
    await portal?.stop();
    await display?.stop();
    rmSync(scratch, { recursive: true, force: true });
  });

  it('asks for the folder, keeps the stored one, and recovers once the portal answers', async () => {
    display = await XDisplay.start();
    // A drive that is gone: the folder lies below a plain file, so it cannot be made either.
    writeFileSync(join(scratch, 'unplugged'), 'x');
    const romPath = join(scratch, 'unplugged', 'Games');
    const port = await freePort();
    app = await Lumora.start({
      display,
      portal: { env: DemoPortal.addressesOn(port) },
      name: 'startup',
      settings: { RomPath: romPath, CheckUpdate: 0, NextLang: 2 },
    });

    // The settings dialog opens before the window: a person closes it without choosing.
    const dialog = await waitFor(() => display.visibleWindows('lumora')[0], 'the settings dialog', 60000);
    await shoot('settings-asks');
    assert.match(app.log(), /game folder ".*unplugged\/Games" cannot be made: asking in the settings/);
    display.pressKeys('lumora', 'Escape', dialog);

    // The window, under its loading page: the portal does not answer, the start fails and says so.
    const page = await app.ready(await app.page());
    await waitFor(() => /loading page: the task failed/.test(app.log()), 'the failed start', 60000);
    await shoot('start-failed');
    // Behind the loading page, Home asked the portal too and failed.
    await page.waitFor(`!!document.querySelector('[data-testid=featured-failed]')`, 'Home failed behind the loading page', 60000);

    // The portal comes back; the person presses the retry (it holds the focus).
    portal = await DemoPortal.start({ port, httpsPort: await freePort() });
    display.pressKeys('lumora', 'space');
    const cards = `document.querySelectorAll('[data-testid=view-featured] [data-gameid]').length`;
    await page.waitFor(`${cards} >= 6`, "Home with the portal's games", 60000);
    await shoot('home-after-retry');
    assert.deepEqual(page.exceptions, [], 'uncaught page exceptions');

    // Closing the window saves the settings: the folder is still the one the user chose.
    await page.click('[data-testid=close]');
    const ended = await Promise.race([app.exited, new Promise((r) => setTimeout(() => r(null), 30000))]);
    assert.deepEqual(ended, { code: 0, signal: null });
    assert.equal(app.settings().RomPath, romPath);
  });
});
