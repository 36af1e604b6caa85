// The real program as a person starts it, in a folder of its own: a temporary HOME (settings,
// database, games and logs land there), the demo portal on ephemeral loopback ports, a
// recording stand-in for the system's address opener first on PATH, and the web engine's
// debugging port on loopback, switched on through the environment by this harness only.
//
//   const portal = await DemoPortal.start();
//   const app = await Lumora.start({ display, portal, name: 'frame', settings: { Theme: 2 } });
//   const page = await app.page();           // the DevTools client of its page
//   ...
//   await app.stop();

import { spawn, spawnSync } from 'node:child_process';
import { createWriteStream, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Page, waitFor } from './cdp.mjs';
import { track } from './children.mjs';

/** The build folder (ctest hands it over; else the usual one beside the sources). */
export const buildDir = resolve(process.env.LM_BUILD_DIR ?? join(dirname(new URL(import.meta.url).pathname), '../../../build'));
export const program = join(buildDir, 'bin/lumora');
/** Pictures and logs for review, one folder per test file. */
export const artifactsDir = (name) => {
  const dir = join(buildDir, 'e2e', name);
  mkdirSync(dir, { recursive: true });
  return dir;
};

export function freePort() {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolvePort(port));
    });
  });
}

/**
 * The demo portal on ephemeral ports (or the given ones); `env` holds the variables that point the
 * program at it. With `longName` its first game (the first card of Home's hot row) has a name of
 * 5,000 characters without a blank that starts with markup, as a hostile portal could send it.
 */
export class DemoPortal {
  static async start({ port = 0, httpsPort = 0, longName = false } = {}) {
    const p = new DemoPortal();
    const args = ['--port', String(port), '--https-port', String(httpsPort), ...(longName ? ['--long-name'] : [])];
    p.process = track(spawn(join(buildDir, 'bin/demo-portal'), args, { stdio: ['ignore', 'pipe', 'ignore'] }));
    p.env = {};
    let text = '';
    await new Promise((done, reject) => {
      p.process.stdout.on('data', (chunk) => {
        text += chunk;
        for (const m of text.matchAll(/^export (LM_[A-Z_]+)=(.*)$/gm)) p.env[m[1]] = m[2];
        if (p.env.LM_PORTAL_CA_FILE) done();
      });
      p.process.on('exit', (code) => reject(new Error(`demo-portal ended with ${code}`)));
    });
    p.baseUrl = p.env.LM_PORTAL_CLIENT_API;
    return p;
  }

  /**
   * The environment of a portal that is not there (yet): every address on loopback port `port`,
   * where `DemoPortal.start({ port })` may answer later.
   */
  static addressesOn(port) {
    const base = `http://127.0.0.1:${port}`;
    return {
      LM_PORTAL_CLIENT_API: base,
      LM_PORTAL_GENERAL_API: base,
      LM_PORTAL_IMAGE_HOST: base,
      LM_PORTAL_HELP_SITE: base,
      LM_PORTAL_UPDATE_API: `https://127.0.0.1:${port}`,
    };
  }

  async stop() {
    if (this.process.exitCode === null) {
      this.process.kill('SIGTERM');
      await Promise.race([new Promise((r) => this.process.once('exit', r)), sleep(3000)]);
    }
  }
}

/** Every running copy of the program whose environment holds `marker` (its own HOME). */
export function programPids(marker) {
  const pids = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/exe`) !== program) continue;
      const env = readFileSync(`/proc/${entry}/environ`, 'latin1').split('\0');
      if (env.includes(marker)) pids.push(Number(entry));
    } catch {
      // the process ended meanwhile, or is not ours to read
    }
  }
  return pids;
}

export function alive(pid) {
  try {
    process.kill(pid, 0);
    return !readFileSync(`/proc/${pid}/stat`, 'latin1').split(') ')[1]?.startsWith('Z');
  } catch {
    return false;
  }
}

export class Lumora {
  /**
   * Starts the program on `display` against `portal`. `settings` are written to its settings file
   * first (section Set), `env` is added to its environment.
   */
  static async start({ display, portal, name, settings = {}, env = {} }) {
    const app = new Lumora();
    app.name = name;
    app.root = mkdtempSync(join(tmpdir(), `lumora-e2e-${name}-`));
    app.home = join(app.root, 'home');
    app.dataDir = join(app.home, '.local/share/Lumora');
    app.gamesDir = join(app.home, 'Games');
    app.openedFile = join(app.root, 'opened.txt');
    app.logs = artifactsDir(name);
    const bin = join(app.root, 'bin');
    mkdirSync(bin, { recursive: true });
    mkdirSync(app.dataDir, { recursive: true });
    // The system's address opener: records each address it is given, opens nothing.
    writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$*" >> "${app.openedFile}"\n`, { mode: 0o755 });
    if (Object.keys(settings).length) {
      const lines = Object.entries(settings).map(([k, v]) => `${k}=${v}`);
      writeFileSync(join(app.dataDir, 'lumora.cfg'), `[Set]\n${lines.join('\n')}\n`);
    }
    app.debugPort = await freePort();
    app.marker = `HOME=${app.home}`;
    app.env = {
      PATH: `${bin}:${process.env.PATH}`,
      HOME: app.home,
      XDG_CONFIG_HOME: join(app.home, '.config'),
      XDG_DATA_HOME: join(app.home, '.local/share'),
      XDG_CACHE_HOME: join(app.home, '.cache'),
      XDG_RUNTIME_DIR: join(app.root, 'run'),
      TMPDIR: join(app.root, 'tmp'),
      DISPLAY: display.display,
      LANG: 'zh_CN.UTF-8',
      QTWEBENGINE_REMOTE_DEBUGGING: `127.0.0.1:${app.debugPort}`,
      ...portal.env,
      ...env,
    };
    mkdirSync(app.env.XDG_RUNTIME_DIR, { recursive: true, mode: 0o700 });
    mkdirSync(app.env.TMPDIR, { recursive: true });
    app.output = createWriteStream(join(app.logs, 'program-output.txt'), { flags: 'a' });
    app.launch();
    return app;
  }

  launch() {
    this.process = track(spawn(program, [], { cwd: this.root, env: this.env, stdio: ['ignore', 'pipe', 'pipe'] }));
    this.process.stdout.pipe(this.output, { end: false });
    this.process.stderr.pipe(this.output, { end: false });
    this.exited = new Promise((done) => this.process.once('exit', (code, signal) => done({ code, signal })));
    this.pageIds = this.pageIds ?? [];
  }

  get pid() {
    return this.process.pid;
  }

  /** The DevTools client of the program's page (a target not seen before when `fresh`). */
  async page({ fresh = false } = {}) {
    const page = await Page.connect(this.debugPort, { skipIds: fresh ? this.pageIds : [] });
    this.pageIds.push(page.target.id);
    this.current = page;
    return page;
  }

  /** Waits until the page shows its frame and the native loading page is gone. */
  async ready(page = this.current) {
    await page.waitFor(`!!document.querySelector('.nav-item[data-route=featured]')`, 'the page frame', 60000);
    return page;
  }

  /** The program's log file as text so far. */
  log() {
    const file = join(this.dataDir, 'logs/lumora.log');
    return existsSync(file) ? readFileSync(file, 'utf8') : '';
  }

  /** The settings file's values of section Set. */
  settings() {
    const file = join(this.dataDir, 'lumora.cfg');
    const out = {};
    if (!existsSync(file)) return out;
    let section = '';
    for (const line of readFileSync(file, 'utf8').split(/\r?\n/)) {
      const s = line.match(/^\[(.*)\]$/);
      if (s) section = s[1];
      else if (section === 'Set' && line.includes('=')) out[line.slice(0, line.indexOf('='))] = line.slice(line.indexOf('=') + 1);
    }
    return out;
  }

  /** Rows of an SQL query on the program's database, as objects (sqlite3's JSON mode). */
  query(sql) {
    const r = spawnSync('sqlite3', ['-json', '-readonly', join(this.dataDir, 'lumora.db'), sql], { encoding: 'utf8' });
    if (r.status !== 0) throw new Error(`sqlite3: ${r.stderr}`);
    return r.stdout.trim() ? JSON.parse(r.stdout) : [];
  }

  /** The addresses the stand-in opener was given, in order. */
  opened() {
    return existsSync(this.openedFile) ? readFileSync(this.openedFile, 'utf8').split('\n').filter(Boolean) : [];
  }

  /** Every copy of the program started for this session that runs now (restarts included). */
  pids() {
    return programPids(this.marker);
  }

  /** Waits for a copy other than `oldPid` to run, and follows it from now on. */
  async followRestart(oldPid) {
    const pid = await waitFor(() => this.pids().find((p) => p !== oldPid && alive(p)), 'the restarted program', 60000);
    track(pid);
    this.restartedPid = pid;
    return pid;
  }

  /**
   * Ends the program as `stop` does and starts it again on the same folders (data, games, log),
   * as a person who quits and comes back; follow it with `page()`.
   */
  async relaunch() {
    this.current?.close();
    this.current = undefined;
    await this.end();
    // A port of its own: the ended engine's may not be free again at once.
    this.debugPort = await freePort();
    this.env.QTWEBENGINE_REMOTE_DEBUGGING = `127.0.0.1:${this.debugPort}`;
    this.launch();
  }

  /** Ends every copy of this session's program (SIGTERM, then SIGKILL) and removes its folder. */
  async stop({ keep = false } = {}) {
    this.current?.close();
    await this.end();
    // Keep the log for review beside the pictures.
    const log = this.log();
    if (log) writeFileSync(join(this.logs, 'lumora.log'), log);
    this.output.end();
    if (!keep) rmSync(this.root, { recursive: true, force: true });
  }

  /** Ends every copy of this session's program: SIGTERM, then SIGKILL. */
  async end() {
    const pids = new Set([...(this.process.exitCode === null ? [this.pid] : []), ...this.pids()]);
    for (const pid of pids) {
      try {
        process.kill(pid, 'SIGTERM');
      } catch {
        // gone already
      }
    }
    const gone = () => [...pids].every((p) => !alive(p));
    await waitFor(gone, 'the program to end', 20000).catch(async () => {
      for (const pid of pids) {
        try {
          process.kill(pid, 'SIGKILL');
        } catch {
          // gone already
        }
      }
      await waitFor(gone, 'the program to be killed', 10000);
    });
  }
}
