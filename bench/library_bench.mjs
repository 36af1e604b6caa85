// Library-scale benchmark: what a library of 10,000 imported games costs against one of 100. Not
// a test.
//
//   node --experimental-websocket bench/library_bench.mjs [--rounds N] [--sizes 100,10000] [--skip-native]
//
// The page: the real program on a virtual display, driven through the web engine's debugging
// port, with a HOME whose library holds N imported games (each a real file below the game
// folder, over five platforms and three languages). Each round starts the program cold on a
// fresh copy of that HOME, waits for the featured view, then measures in the page's own clock
// (from the pointer press to the frame after the one whose content shows it):
//   first visit   click on "My Games" until its cards are drawn;
//   filter        choosing a platform until the filtered cards and count line are drawn;
//   clear         the clear-filters link until every game is counted again (filter and clear
//                 are taken five times each in a round, and the round's figure is their median:
//                 a single click swings with what else the machine does at that moment);
//   scroll        the content area moved by a whole screen each frame, from the top to the end
//                 of the grid (120 s at most; it goes round again until 1,000 frames are
//                 measured, about one pass through 10,000 games, so that the worst frame of
//                 either size is the worst of as many):
//                 the worst and the 95th-percentile frame, and whether the end (the add tile)
//                 was reached;
//   memory        the resident set of the program and its engine's processes after the scroll;
//   second visit  featured, then "My Games" again until its cards are drawn;
//   refresh       what asking for the library again costs (from the call to the answer read in
//                 the page, and its size): the whole list (loadMyGames, read on a worker of the
//                 native side) against what changed since the page's copy (loadMyGameChanges;
//                 nothing changed here, which the native side knows from the library's revision
//                 without reading the rows). Printed for information.
// The native part is build/bench/mygames_bench (the widget page and the import and folder
// scan), run on the same display with as many rounds; its lines are printed as they come.
//
// The sizes take turns within each round. Prints the median of the rounds per size and the
// ratios of the largest size to the smallest with their goals: times and frames at most 1.5x,
// memory at most 50 MiB more.

import { spawn, spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { onBridge } from '../tests/e2e/support/bridge.mjs';
import { Page, waitFor } from '../tests/e2e/support/cdp.mjs';
import { track } from '../tests/e2e/support/children.mjs';
import { buildDir, DemoPortal, freePort, Lumora } from '../tests/e2e/support/lumora.mjs';
import { XDisplay } from '../tests/e2e/support/xdisplay.mjs';
import { median, roundEnv, stop, treeRss } from './benchkit.mjs';

const argv = process.argv.slice(2);
const option = (name) => (argv.includes(name) ? argv[argv.indexOf(name) + 1] : undefined);
const rounds = Number(option('--rounds')) || 3;
const sizes = (option('--sizes') ?? '100,10000').split(',').map(Number);
const skipNative = argv.includes('--skip-native');

const platforms = [
  { id: 120, name: 'GBA', ext: 'gba' },
  { id: 121, name: 'SFC', ext: 'sfc' },
  { id: 122, name: 'MD', ext: 'md' },
  { id: 124, name: 'GBC', ext: 'gbc' },
  { id: 125, name: 'FC', ext: 'nes' },
];
const chosenPlatform = 'GBA';
// Filter and clear clicks per round; the round's figure is their median.
const clicksPerRound = 5;

/** N imported games: a ROM file each below LocalGame, and their rows in the library. */
function fillLibrary(home, n) {
  const games = join(home, 'Games/LocalGame');
  const sql = ['BEGIN;', 'DELETE FROM Game;'];
  for (let id = 1; id <= n; id++) {
    const p = platforms[id % platforms.length];
    const folder = join(games, p.name, String(id).padStart(7, '0'));
    const file = `Game ${id}.${p.ext}`;
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, file), `rom ${id}`);
    const text = (s) => `'${s.replaceAll("'", "''")}'`;
    sql.push(
      `INSERT INTO Game (id, name, size, icon, save_menu, filenames, emu_type, type, update_time, installed, lang) VALUES (` +
        `${id}, ${text(`Game ${id}`)}, '0.01', ':/icon/lumora.png', ${text(folder)}, ${text(JSON.stringify([file]))}, ${p.id}, 2, ${1700000000 + id}, 1, ${id % 3});`,
    );
  }
  sql.push('COMMIT;');
  const r = spawnSync('sqlite3', [join(home, '.local/share/Lumora/lumora.db')], { input: sql.join('\n'), encoding: 'utf8' });
  if (r.status !== 0) throw new Error(`sqlite3: ${r.stderr}`);
}

// In the page: times taken in the page's clock, so that the debugging port's own delays do not
// count. `arm` waits for the next pointer press, then checks `done` every frame; the result is the
// time from the press to the frame after the first one in which `done` held.
const probes = `window.__libraryBench = {
  arm(done, ms = 120000) {
    const check = new Function('return (' + done + ')');
    this.result = new Promise((resolve) => {
      const start = () => {
        const pressed = performance.now();
        const frame = () => {
          if (performance.now() - pressed > ms) return resolve({ ms: -1 });
          let ok = false;
          try { ok = !!check(); } catch { ok = false; }
          if (!ok) return requestAnimationFrame(frame);
          requestAnimationFrame(() => resolve({ ms: performance.now() - pressed }));
        };
        requestAnimationFrame(frame);
      };
      document.addEventListener('pointerdown', start, { capture: true, once: true });
    });
  },
  // Moves the content area by a screen each frame; frame times from the animation clock.
  scroll(limitMs = 120000, minFrames = 1000) {
    const el = document.querySelector('[data-testid=content]');
    const atEnd = () => {
      const tile = document.querySelector('[data-testid=add-game]');
      if (!tile || el.scrollTop + el.clientHeight < el.scrollHeight - 2) return false;
      const r = tile.getBoundingClientRect(), c = el.getBoundingClientRect();
      return r.top < c.bottom && r.bottom > c.top;
    };
    return new Promise((resolve) => {
      const frames = [];
      let last = null, started = null, reached = false;
      el.scrollTop = 0;
      const step = (t) => {
        if (last !== null) frames.push(t - last);
        last = t;
        if (started === null) started = t;
        if (atEnd()) {
          reached = true;
          if (frames.length >= minFrames) return done();
          el.scrollTop = 0;
        } else if (t - started > limitMs) {
          return done();
        } else {
          el.scrollTop += el.clientHeight;
        }
        requestAnimationFrame(step);
      };
      const done = () => {
        const sorted = [...frames].sort((a, b) => a - b);
        resolve({ reached, frames: frames.length, worst: sorted[sorted.length - 1] ?? 0, p95: sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * 0.95))] ?? 0, ms: last - started });
      };
      requestAnimationFrame(step);
    });
  },
};`;

const view = `document.querySelector('[data-testid=view-mygame]')`;
const countText = `(${view}?.querySelector('[data-testid=game-count]')?.textContent ?? '')`;
const cardsDrawn = `(() => { const v = ${view}; return !!v && v.getBoundingClientRect().width > 0 && !!v.querySelector('[data-testid=library-card]'); })()`;
const filteredDrawn = `${countText}.includes('当前') && [...${view}.querySelectorAll('.library-badge')].slice(0, 4).every((b) => b.textContent === '${chosenPlatform}') && !!${view}.querySelector('.library-badge')`;
const clearedDrawn = `!${countText}.includes('当前') && !!${view}.querySelector('[data-testid=library-card]')`;

/** A page expression's value, waited for as long as a frozen page may take. */
async function evaluateLong(page, expression) {
  const r = await page.send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true }, 600000);
  if (r.exceptionDetails) throw new Error(`page: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
  return r.result.value;
}

/** A left click; a frozen page may take minutes to take it. */
async function clickAt(page, { x, y }) {
  for (const [type, buttons] of [['mouseMoved', 0], ['mousePressed', 1], ['mouseReleased', 0]])
    await page.send('Input.dispatchMouseEvent', { type, x, y, button: type === 'mouseMoved' ? 'none' : 'left', buttons, clickCount: 1 }, 600000);
}

/** The middle of the first visible element that matches and whose text is `text` (any text when null). */
function centreOf(page, selector, text = null) {
  return evaluateLong(page, `(() => {
    for (const el of document.querySelectorAll(${JSON.stringify(selector)})) {
      if (${JSON.stringify(text)} !== null && el.textContent.trim() !== ${JSON.stringify(text)}) continue;
      const r = el.getBoundingClientRect();
      if (r.width > 0 && r.height > 0) return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }
    return null;
  })()`);
}

/** Clicks what `selector` (and `text`) names and returns the page's time from the press to `done` drawn. */
async function timedClick(page, selector, text, done, what) {
  const at = await waitFor(() => centreOf(page, selector, text), `${what}: ${selector}`, 600000);
  await evaluateLong(page, `window.__libraryBench.arm(${JSON.stringify(done)})`);
  await clickAt(page, at);
  const r = await evaluateLong(page, 'window.__libraryBench.result');
  if (r.ms < 0) throw new Error(`${what}: not drawn within 120 s`);
  return r.ms;
}

/** Time (ms, page clock) and size (bytes) of asking for the library whole and of asking for what changed. */
async function refreshCosts(page) {
  const ask = (slot, signal, args) =>
    onBridge(
      page,
      `function (slot, signal, args) {
        return new Promise((done) => {
          const t0 = performance.now();
          const take = (text) => {
            this[signal].disconnect(take);
            const value = JSON.parse(text);
            done({ ms: performance.now() - t0, bytes: text.length, revision: value.revision });
          };
          this[signal].connect(take);
          this[slot](...args);
        });
      }`,
      [slot, signal, args],
    );
  const whole = await ask('loadMyGames', 'myGamesLoaded', []);
  const { revision } = await ask('loadMyGameChanges', 'myGameChanges', [0]);
  const changes = await ask('loadMyGameChanges', 'myGameChanges', [revision]);
  return { wholeMs: whole.ms, wholeBytes: whole.bytes, changesMs: changes.ms, changesBytes: changes.bytes };
}

/** One round on a copy of `home`: the figures of the page. */
async function round(preparedHome, env, work, label) {
  const home = join(work, `home-${label}`);
  cpSync(preparedHome, home, { recursive: true });
  const debugPort = await freePort();
  const child = track(spawn(join(buildDir, 'bin/lumora'), [], { cwd: work, env: roundEnv(env, home, debugPort), stdio: 'ignore' }));
  try {
    const page = await Page.connect(debugPort, { ms: 120000 });
    await page.waitFor(`!!document.querySelector('[data-testid=view-featured] [data-gameid]')`, 'the featured view', 120000);
    await sleep(3000); // the start-up work and the library tidy are over
    await page.evaluate(probes);
    const r = {};
    r.first = await timedClick(page, '.nav-item[data-route=mygame]', null, cardsDrawn, 'first visit');
    await sleep(1000);
    const filters = [];
    const clears = [];
    for (let i = 0; i < clicksPerRound; i++) {
      await clickAt(page, await waitFor(() => centreOf(page, '[data-testid=library-filters] .select-button'), 'the platform chooser', 600000));
      filters.push(await timedClick(page, '[role=option]', chosenPlatform, filteredDrawn, 'filter'));
      await sleep(500);
      clears.push(await timedClick(page, '[data-testid=library-filters] .link-button', null, clearedDrawn, 'clear'));
      await sleep(500);
    }
    r.filter = median(filters);
    r.clear = median(clears);
    const s = await evaluateLong(page, 'window.__libraryBench.scroll()');
    Object.assign(r, { worst: s.worst, p95: s.p95, frames: s.frames, reached: s.reached });
    await sleep(2000);
    r.rssMib = treeRss(child.pid) / 1024;
    await clickAt(page, await waitFor(() => centreOf(page, '.nav-item[data-route=featured]'), 'the home item', 600000));
    await page.waitFor(`!!document.querySelector('[data-testid=view-featured] [data-gameid]')`, 'the featured view again', 600000);
    await sleep(1000);
    r.second = await timedClick(page, '.nav-item[data-route=mygame]', null, cardsDrawn, 'second visit');
    await sleep(1000);
    Object.assign(r, await refreshCosts(page));
    page.close();
    return r;
  } finally {
    await stop(child);
    rmSync(home, { recursive: true, force: true });
  }
}

const fmt = (v, digits = 0) => (typeof v === 'number' ? v.toFixed(digits) : String(v));

const display = await XDisplay.start({ tray: false });
const portal = await DemoPortal.start();
const work = mkdtempSync(join(tmpdir(), 'lumora-library-bench-'));
const failures = [];
try {
  // A first start makes the settings and the database every round copies.
  const first = await Lumora.start({ display, portal, name: 'library-bench' });
  await first.ready(await first.page());
  await first.stop({ keep: true });

  const prepared = new Map();
  for (const n of sizes) {
    const home = join(work, `prepared-${n}`);
    cpSync(first.home, home, { recursive: true });
    fillLibrary(home, n);
    prepared.set(n, home);
  }
  // The sizes alternate, so that a busy moment of the machine does not fall on one of them.
  const runs = new Map(sizes.map((n) => [n, []]));
  for (let i = 0; i < rounds; i++) {
    for (const n of sizes) {
      const r = await round(prepared.get(n), first.env, work, `${n}-${i}`);
      runs.get(n).push(r);
      console.log(
        `page ${String(n).padStart(6)} games, round ${i + 1}: first visit ${fmt(r.first)} ms, filter ${fmt(r.filter)} ms, clear ${fmt(r.clear)} ms, ` +
          `scroll ${r.frames} frames worst ${fmt(r.worst, 1)} ms p95 ${fmt(r.p95, 1)} ms${r.reached ? '' : ' (end NOT reached)'}, ` +
          `memory ${fmt(r.rssMib)} MiB, second visit ${fmt(r.second)} ms, ` +
          `refresh whole ${fmt(r.wholeMs)} ms ${r.wholeBytes} B, changes ${fmt(r.changesMs)} ms ${r.changesBytes} B`,
      );
    }
  }
  const results = new Map();
  for (const n of sizes) {
    const m = {};
    for (const key of ['first', 'filter', 'clear', 'worst', 'p95', 'rssMib', 'second', 'wholeMs', 'wholeBytes', 'changesMs', 'changesBytes'])
      m[key] = median(runs.get(n).map((r) => r[key]));
    m.reached = runs.get(n).every((r) => r.reached);
    results.set(n, m);
    rmSync(prepared.get(n), { recursive: true, force: true });
  }
  rmSync(first.root, { recursive: true, force: true });

  const small = results.get(Math.min(...sizes));
  const large = results.get(Math.max(...sizes));
  const ratio = (what, key, goal = 1.5) => {
    const q = large[key] / small[key];
    const ok = q <= goal;
    if (!ok) failures.push(what);
    console.log(`${what.padEnd(34)} ${fmt(small[key], 1).padStart(8)} -> ${fmt(large[key], 1).padStart(8)}   ratio ${q.toFixed(2)} (goal <= ${goal})${ok ? '' : '  MISSED'}`);
  };
  console.log(`\npage, medians of ${rounds} rounds, ${Math.min(...sizes)} -> ${Math.max(...sizes)} games:`);
  ratio('My Games first visit (ms)', 'first');
  ratio('applying a filter (ms)', 'filter');
  ratio('clearing the filter (ms)', 'clear');
  ratio('second visit (ms)', 'second');
  ratio('scrolling, worst frame (ms)', 'worst');
  ratio('scrolling, 95th-percentile frame (ms)', 'p95');
  console.log(`${'scrolling reaches the end'.padEnd(34)} ${large.reached ? 'yes' : 'NO  MISSED'}`);
  if (!large.reached) failures.push('scrolling reaches the end');
  const extra = large.rssMib - small.rssMib;
  console.log(`${'memory, program + engine (MiB)'.padEnd(34)} ${fmt(small.rssMib).padStart(8)} -> ${fmt(large.rssMib).padStart(8)}   ${extra >= 0 ? '+' : ''}${fmt(extra)} MiB (goal <= +50)${extra <= 50 ? '' : '  MISSED'}`);
  if (extra > 50) failures.push('memory');
  console.log(
    `${'refresh, the whole list (ms, bytes)'.padEnd(34)} ${fmt(small.wholeMs, 1).padStart(8)} -> ${fmt(large.wholeMs, 1).padStart(8)}   ${small.wholeBytes} -> ${large.wholeBytes} B`,
  );
  console.log(
    `${'refresh, what changed (ms, bytes)'.padEnd(34)} ${fmt(small.changesMs, 1).padStart(8)} -> ${fmt(large.changesMs, 1).padStart(8)}   ${small.changesBytes} -> ${large.changesBytes} B`,
  );
} finally {
  rmSync(work, { recursive: true, force: true });
  await portal.stop();
  if (skipNative || !existsSync(join(buildDir, 'bench/mygames_bench'))) await display.stop();
}

if (!skipNative && existsSync(join(buildDir, 'bench/mygames_bench'))) {
  console.log('\nnative page, import and folder scan (build/bench/mygames_bench):');
  const native = spawn(join(buildDir, 'bench/mygames_bench'), [String(rounds)], { env: { ...process.env, DISPLAY: display.display }, stdio: ['ignore', 'pipe', 'inherit'] });
  track(native);
  let out = '';
  native.stdout.on('data', (chunk) => {
    out += chunk;
    process.stdout.write(chunk);
  });
  const code = await new Promise((r) => native.once('exit', r));
  await display.stop();
  if (code !== 0) failures.push(`mygames_bench ended with ${code}`);
  for (const line of out.split('\n')) if (line.includes('MISSED')) failures.push(line.trim());
}
console.log(failures.length ? `\nmissed: ${failures.length}` : '\nevery goal met');
