// The real program's window: addresses handed to the system's opener, and closing with the tray
// setting on, which hides the window and keeps the program running until a second start brings
// the window back.

import './support/machine.mjs';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, it } from 'node:test';
import { callSlot } from './support/bridge.mjs';
import { waitFor } from './support/cdp.mjs';
import { alive, artifactsDir, DemoPortal, Lumora, program } from './support/lumora.mjs';
import { XDisplay } from './support/xdisplay.mjs';

const shots = artifactsDir('window');
let display;
let portal;
let app;
let page;

describe('the program window', { timeout: 300000 }, () => {
  before(async () => {
    display = await XDisplay.start();
    portal = await DemoPortal.start();
    app = await Lumora.start({ display, portal, name: 'window', settings: { IsTray: 1 } });
    page = await app.ready(await app.page());
  });

  after(async () => {
    await app?.stop();
    await portal?.stop();
    await display?.stop();
  });

  it('opens the help page of the user menu in the system browser', async () => {
    await page.click('.avatar-button');
    await page.click('[data-testid=user-menu] [data-entry=help]');
    await waitFor(() => app.opened().length === 1, 'the opener to be called', 10000);
    assert.match(app.opened()[0], /^https?:\/\/[^/]+\/help\.html$/);
    writeFileSync(join(shots, '00-user-menu.png'), display.screenshot('lumora'));
  });

  it('hands only web addresses to the system opener', async () => {
    const before = app.opened().length;
    const addresses = [
      ['https://help.example.test/faq?lang=en', true],
      ['http://127.0.0.1:9/page', true],
      ['file:///etc/passwd', false],
      ['javascript:alert(1)', false],
      ['lumora-other://run', false],
      ['/relative/path', false],
      ['', false],
    ];
    for (const [address] of addresses) await callSlot(page, 'openUrl', address);
    const expected = addresses.filter(([, ok]) => ok).map(([a]) => a);
    await waitFor(() => app.opened().length >= before + expected.length, 'the opener to be called', 10000);
    await sleep(500); // nothing more arrives
    assert.deepEqual(app.opened().slice(before), expected);
  });

  it('hides to the tray on close and keeps running; a second start shows the window again', async () => {
    assert.equal(display.visibleWindows('lumora').length, 1);
    writeFileSync(join(shots, '01-before-close.png'), display.screenshot());
    await page.click('[data-testid=close]');
    await waitFor(() => display.visibleWindows('lumora').length === 0, 'the window to hide', 10000);
    writeFileSync(join(shots, '02-in-tray.png'), display.screenshot());
    await sleep(1000);
    assert.ok(alive(app.pid), 'the program keeps running');
    assert.equal(app.process.exitCode, null);
    // Closing saved the window's size.
    assert.deepEqual([app.settings().W, app.settings().H], ['1440', '900']);

    // A person starts the program again: that copy wakes the running one and ends with 0.
    const second = spawn(program, [], { cwd: app.root, env: app.env, stdio: 'ignore' });
    const code = await new Promise((done) => second.once('exit', done));
    assert.equal(code, 0);
    await waitFor(() => display.visibleWindows('lumora').length === 1, 'the window to come back', 10000);
    assert.ok(alive(app.pid));
    assert.equal(await page.evaluate('document.visibilityState'), 'visible');
    writeFileSync(join(shots, '03-woken.png'), display.screenshot('lumora'));
  });
});
