// Start-up benchmark: the program against a bare web view showing the same page (bare-page, with
// a stub bridge inside the page that answers what the program answered), both on one virtual
// display, both measured through the web engine's debugging port. Not a test.
//
//   node --experimental-websocket bench/startup_bench.mjs [--rounds N] [--build DIR]
//
// Start: from the process start to the featured view showing its first answer (its game list
// drawn), or, while the page has no featured view yet, to the page's frame drawn (printed as the
// end point). Each round starts both programs cold on a fresh copy of the same prepared HOME
// (settings, database, response cache: a returning user); the median of the rounds is printed.
// Memory: the resident set of the whole process tree (the program and its web engine's helper
// processes) two seconds after that point. Prints both figures and program/bare ratios (goal:
// at most 1.3 each).

import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { contractTable, onBridge, sourceDir } from '../tests/e2e/support/bridge.mjs';
import { Page, waitFor } from '../tests/e2e/support/cdp.mjs';
import { track } from '../tests/e2e/support/children.mjs';
import { buildDir, DemoPortal, freePort, Lumora } from '../tests/e2e/support/lumora.mjs';
import { XDisplay } from '../tests/e2e/support/xdisplay.mjs';
import { median, roundEnv, stop, treeRss } from './benchkit.mjs';

const argv = process.argv.slice(2);
const rounds = Number(argv[argv.indexOf('--rounds') + 1]) || 5;

/** The featured view with its first answer drawn; else (no such view yet) the frame. */
const featuredDrawn = `(() => {
  const view = document.querySelector('[data-testid=view-featured]');
  if (!view || view.getBoundingClientRect().width === 0) return false;
  return view.querySelector('[data-gameid]') ? 'featured' : (view.querySelector('.placeholder-view') || view.classList.contains('placeholder-view')) ? 'frame' : false;
})()`;

/** Time (ms) from start to the drawn featured view, and the tree's memory after it settles. */
async function measure(child, debugPort, started) {
  const page = await Page.connect(debugPort, { ms: 120000 });
  let reached;
  await waitFor(async () => (reached = await page.evaluate(featuredDrawn)), 'the featured view', 120000, 10);
  const ms = Date.now() - started;
  await sleep(2000);
  const rssKib = treeRss(child.pid);
  page.close();
  return { ms, rssKib, reached };
}

const display = await XDisplay.start({ tray: false });
const portal = await DemoPortal.start();
const work = mkdtempSync(join(tmpdir(), 'lumora-startup-bench-'));
try {
  // A first start prepares the HOME every round copies, and records the program's answers.
  const first = await Lumora.start({ display, portal, name: 'startup-bench' });
  const page = await first.ready(await first.page());
  const recorded = await onBridge(
    page,
    `function () {
      const wanted = [['loadSettings', 'settingsLoaded'], ['loadFeatured', 'featuredLoaded'], ['loadMyGames', 'myGamesLoaded'], ['loadMyGameChanges', 'myGameChanges', 0], ['loadDownloads', 'downloadsLoaded']];
      return Promise.all(wanted.map(([slot, signal, ...args]) => new Promise((done) => {
        const timer = setTimeout(() => done(null), 5000);
        const take = (...answer) => { clearTimeout(timer); this[signal].disconnect(take); done([slot, signal, ...answer]); };
        this[signal].connect(take);
        this[slot](...args);
      })));
    }`,
  );
  const properties = await onBridge(page, `function () { return { imageBaseUrl: this.imageBaseUrl, theme: this.theme, lang: this.lang }; }`);
  await first.stop({ keep: true });
  const preparedHome = first.home;

  const answers = {};
  for (const r of recorded) if (r) answers[r[0]] = [[r[1], ...r.slice(2)]];
  const setup = join(work, 'setup.js');
  writeFileSync(
    setup,
    `installStandInBridge(${JSON.stringify(await contractTable())}, ${JSON.stringify({ properties, answers, returns: { isMaximized: false } })});\n`,
  );
  const standin = join(sourceDir, 'webui/e2e/support/bridge-standin.js');

  const results = { program: [], bare: [] };
  for (let round = 0; round < rounds; round++) {
    for (const which of round % 2 ? ['bare', 'program'] : ['program', 'bare']) {
      const home = join(work, `home-${round}-${which}`);
      cpSync(preparedHome, home, { recursive: true });
      const debugPort = await freePort();
      const env = roundEnv(first.env, home, debugPort);
      const started = Date.now();
      const child = track(
        which === 'program'
          ? spawn(join(buildDir, 'bin/lumora'), [], { cwd: work, env, stdio: 'ignore' })
          : spawn(join(buildDir, 'bench/bare-page'), [standin, setup], { cwd: work, env, stdio: 'ignore' }),
      );
      const r = await measure(child, debugPort, started);
      results[which].push(r);
      console.log(`round ${round + 1} ${which.padEnd(7)} ${String(r.ms).padStart(6)} ms to ${r.reached}, ${Math.round(r.rssKib / 1024)} MiB`);
      await stop(child);
      rmSync(home, { recursive: true, force: true });
    }
  }

  const ms = (w) => median(results[w].map((r) => r.ms));
  const rss = (w) => median(results[w].map((r) => r.rssKib)) / 1024;
  console.log(`end point: ${results.program[0].reached === 'featured' ? "the featured view's first answer drawn" : 'the page frame drawn (no featured view yet)'}`);
  console.log(`start:  program ${ms('program')} ms, bare page ${ms('bare')} ms, ratio ${(ms('program') / ms('bare')).toFixed(2)} (goal <= 1.3)`);
  console.log(`memory: program ${rss('program').toFixed(0)} MiB, bare page ${rss('bare').toFixed(0)} MiB, ratio ${(rss('program') / rss('bare')).toFixed(2)} (goal <= 1.3)`);
  rmSync(first.root, { recursive: true, force: true });
} finally {
  rmSync(work, { recursive: true, force: true });
  await portal.stop();
  await display.stop();
}
