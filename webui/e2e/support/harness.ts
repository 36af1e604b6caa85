// Browser tests of the built page: Debian's Chromium driven by playwright-core, the page served
// from the build's output folder on a loopback port of its own, the stand-in channel installed
// before the page's scripts, and every timer of the page on Playwright's clock (paused: time moves
// only when a test runs it forward).
//
// Every test fails on a page error, a console error, or a request that leaves the page's origin
// for anything but a picture of the image host.
import { createServer, type Server } from 'node:http';
import { mkdirSync, readFileSync, existsSync } from 'node:fs';
import { extname, join, normalize, resolve } from 'node:path';
import { tmpdir } from 'node:os';
import { chromium, type Browser, type BrowserContext, type Locator, type Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, expect } from 'vitest';
import { bridgeTable } from '../../src/bridge/contract';

export const pageDir = resolve(process.env.LM_WEB_DIST_DIR ?? join(__dirname, '..', '..', 'dist'));
export const screenshotDir = resolve(process.env.LM_WEB_SCREENSHOT_DIR ?? join(tmpdir(), 'lumora-page-screenshots'));
const standinScript = join(__dirname, 'bridge-standin.js');
export const imageBase = 'http://images.standin.test/';
const startTime = new Date('2025-03-01T08:00:00Z').getTime();

// A 1 x 1 transparent PNG for every picture of the image host.
const onePixel = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=', 'base64');

const types: Record<string, string> = { '.html': 'text/html; charset=utf-8', '.woff2': 'font/woff2', '.png': 'image/png' };

let server: Server;
let browser: Browser;
export let origin = '';

export interface StandInOptions {
  properties?: { imageBaseUrl?: string; theme?: string; lang?: number };
  answers?: Record<string, unknown[][]>;
  returns?: Record<string, unknown>;
  registered?: boolean;
  hold?: boolean;
}

export interface OpenOptions {
  /** Query of the page address, e.g. "?lang=en&theme=light". */
  query?: string;
  /** Hash of the page address, e.g. "#/mygame". */
  hash?: string;
  /** The stand-in's options, or "none" to load the page with no channel at all. */
  bridge?: StandInOptions | 'none';
  /** Storage values set before the page's scripts run. */
  localStorage?: Record<string, string>;
  /** Storage that throws on every access, as a refusing profile does. */
  refuseStorage?: boolean;
  viewport?: { width: number; height: number };
  /** Reuse a context (its storage) instead of making a new one. */
  context?: BrowserContext;
}

export interface PageUnderTest {
  page: Page;
  context: BrowserContext;
  /** Runs the page's clock forward, firing due timers and animation frames. */
  tick(ms: number): Promise<void>;
  /** Calls a stand-in function in the page: calls, emit, answer, connect... */
  standin<T = unknown>(fn: string, ...args: unknown[]): Promise<T>;
  callsOf(slot: string): Promise<unknown[][]>;
  emit(signal: string, ...args: unknown[]): Promise<void>;
  pictures: string[];
}

const problems: string[] = [];
const contexts: BrowserContext[] = [];

beforeAll(async () => {
  if (!existsSync(join(pageDir, 'index.html'))) throw new Error(`no built page in ${pageDir} (npm run build)`);
  server = createServer((req, res) => {
    const path = normalize(decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname)).replace(/^([/\\])+/, '');
    const file = join(pageDir, path || 'index.html');
    if (!file.startsWith(pageDir) || !existsSync(file)) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[extname(file)] ?? 'application/octet-stream', 'Cache-Control': 'no-store' });
    res.end(readFileSync(file));
  });
  await new Promise<void>((done) => server.listen(0, '127.0.0.1', done));
  const address = server.address();
  origin = `http://127.0.0.1:${typeof address === 'object' && address ? address.port : 0}`;
  browser = await chromium.launch({
    executablePath: process.env.LM_CHROMIUM ?? '/usr/bin/chromium',
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
    ],
  });
});

afterEach(async () => {
  while (contexts.length) await contexts.pop()?.close();
  const found = problems.splice(0);
  expect(found, 'page errors, console errors and requests that left the page').toEqual([]);
});

afterAll(async () => {
  await browser?.close();
  await new Promise((done) => server?.close(done));
});

export async function openPage(options: OpenOptions = {}): Promise<PageUnderTest> {
  const context = options.context ?? (await browser.newContext({ viewport: options.viewport ?? { width: 1280, height: 800 } }));
  if (!options.context) contexts.push(context);
  const page = await context.newPage();
  const pictures: string[] = [];
  page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push(`console error: ${m.text()}`);
  });
  await page.route('**/*', (route) => {
    const url = route.request().url();
    if (url.startsWith(`${origin}/`)) return route.continue();
    if (url.startsWith(imageBase)) {
      pictures.push(url);
      // Pictures under "broken/" arrive but cannot be drawn, as a damaged file on the host.
      const body = url.startsWith(`${imageBase}broken/`) ? Buffer.from('not a picture') : onePixel;
      return route.fulfill({ status: 200, contentType: 'image/png', body });
    }
    problems.push(`request left the page: ${url}`);
    return route.abort();
  });
  await page.clock.install({ time: startTime });
  await page.clock.pauseAt(startTime + 60000);

  if (options.refuseStorage) {
    await page.addInitScript(() => {
      for (const name of ['getItem', 'setItem', 'removeItem'] as const) {
        Storage.prototype[name] = () => {
          throw new DOMException('refused', 'SecurityError');
        };
      }
    });
  }
  if (options.localStorage) {
    await page.addInitScript((values) => {
      if (sessionStorage.getItem('__seeded')) return;
      sessionStorage.setItem('__seeded', '1');
      for (const [k, v] of Object.entries(values)) localStorage.setItem(k, v);
    }, options.localStorage);
  }
  if (options.bridge !== 'none') {
    await page.addInitScript({ path: standinScript });
    await page.addInitScript(
      ([table, standinOptions]) => {
        (globalThis as unknown as { installStandInBridge: (t: unknown, o: unknown) => void }).installStandInBridge(
          table,
          standinOptions,
        );
      },
      [bridgeTable, { properties: { imageBaseUrl: imageBase }, ...(options.bridge ?? {}) }] as const,
    );
  }
  await page.goto(`${origin}/index.html${options.query ?? ''}${options.hash ?? ''}`);
  await page.waitForSelector('[data-testid=side-nav]');

  const standin = <T,>(fn: string, ...args: unknown[]) =>
    page.evaluate(
      ([f, a]) => (window as unknown as { __standin: Record<string, (...x: unknown[]) => unknown> }).__standin[f](...a),
      [fn, args] as const,
    ) as Promise<T>;
  return {
    page,
    context,
    pictures,
    tick: (ms) => page.clock.runFor(ms),
    standin,
    callsOf: (slot) => standin<unknown[][]>('callsOf', slot),
    emit: async (signal, ...args) => {
      await standin('emit', signal, ...args);
    },
  };
}

/** Waits until the stand-in has answered every call made so far (answers are separate tasks). */
export async function settle(p: PageUnderTest): Promise<void> {
  await p.standin('settle');
}

export function screenshotPath(name: string): string {
  mkdirSync(screenshotDir, { recursive: true });
  return join(screenshotDir, name);
}

/** Waits until the page's entry animations (they run on the browser's time, not the page's clock) are over. */
export async function entered(p: PageUnderTest): Promise<void> {
  await p.page.evaluate(() =>
    Promise.all(
      document
        .getAnimations()
        .filter((a) => a.effect?.getComputedTiming().endTime !== Infinity)
        .map((a) => a.finished.catch(() => undefined)),
    ),
  );
}

/**
 * Goes to a route ("/mygame") as a typed address does, and waits until the page has taken it. The
 * page hears of a new address in a task of its own, and the test's next command can come first on
 * a busy machine: the page's clock moved before the view that starts a timer is there, or a
 * second address set before the page saw the first, which it then never visits.
 */
export async function go(p: PageUnderTest, route: string): Promise<void> {
  await p.page.evaluate(
    (r) =>
      new Promise<void>((taken) => {
        const before = location.href;
        location.hash = r;
        const target = location.href;
        if (target === before) {
          taken();
          return;
        }
        // The page's own listener, added first, has shown the route when this one hears it.
        const heard = (e: HashChangeEvent) => {
          if (e.newURL !== target) return;
          removeEventListener('hashchange', heard);
          taken();
        };
        addEventListener('hashchange', heard);
      }),
    route,
  );
}

/**
 * Waits until the element's resize observers have been told its present size. They are told with
 * the next frame the browser draws, which on a busy machine comes well after the element was laid
 * out; a test that runs the page's clock for a timer an observer starts waits for this first.
 */
export async function observed(locator: Locator): Promise<void> {
  await locator.evaluate(
    (el) =>
      new Promise<void>((told) => {
        // A new observer is told in the next frame; the page's observers of a size set before
        // it are told in that frame or an earlier one.
        const watcher = new ResizeObserver(() => {
          watcher.disconnect();
          told();
        });
        watcher.observe(el);
      }),
  );
}

/** Waits until the element is shown (Playwright's own wait, not the page's clock). */
export async function shown(locator: Locator): Promise<void> {
  await locator.waitFor({ state: 'visible', timeout: 10000 });
}

/** Waits until the element is gone or hidden. */
export async function notShown(locator: Locator): Promise<void> {
  await locator.waitFor({ state: 'hidden', timeout: 10000 });
}

/** Polls until the value read from the page equals the expected one. */
export async function eventually<T>(read: () => Promise<T>, expected: T): Promise<void> {
  await expect.poll(read, { timeout: 10000, interval: 20 }).toEqual(expected);
}
