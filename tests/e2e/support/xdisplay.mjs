// A virtual X display for the program: Xvfb on a free display number (it picks one itself and
// writes it to a pipe), its screen kept as an XWD file so that a picture of the whole screen
// (the window, native dialogs, the emulator's window) needs no other tool, openbox for window
// state, and a tray host so that closing to the tray has somewhere to go.

import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { deflateSync } from 'node:zlib';
import { track } from './children.mjs';

export const screenSize = { width: 1600, height: 1000 };

export function have(program) {
  return spawnSync('sh', ['-c', `command -v ${program}`]).status === 0;
}

export class XDisplay {
  /** Starts Xvfb, openbox and the tray host; `log` receives their output. */
  static async start({ tray = true } = {}) {
    const d = new XDisplay();
    d.fbdir = mkdtempSync(join(tmpdir(), 'lumora-xvfb-'));
    d.processes = [];
    const xvfb = track(spawn(
      'Xvfb',
      ['-displayfd', '3', '-screen', '0', `${screenSize.width}x${screenSize.height}x24`, '-fbdir', d.fbdir, '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] },
    ));
    d.processes.push(xvfb);
    const number = await new Promise((resolve, reject) => {
      let text = '';
      xvfb.stdio[3].on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) resolve(text.trim());
      });
      xvfb.on('exit', (code) => reject(new Error(`Xvfb ended with ${code} before naming its display`)));
    });
    d.display = `:${number}`;
    const env = { ...process.env, DISPLAY: d.display };
    if (have('openbox')) d.processes.push(track(spawn('openbox', ['--sm-disable'], { env, stdio: 'ignore' })));
    if (tray && have('trayer')) {
      d.processes.push(
        track(spawn('trayer', ['--edge', 'bottom', '--align', 'right', '--widthtype', 'request', '--height', '24', '--SetDockType', 'true'], {
          env,
          stdio: 'ignore',
        })),
      );
    }
    // Give the window manager and the tray a moment to take their selections.
    await sleep(500);
    return d;
  }

  /** Runs xdotool on this display; its output lines. */
  xdotool(...args) {
    const r = spawnSync('xdotool', args, { env: { ...process.env, DISPLAY: this.display }, encoding: 'utf8' });
    return r.status === 0 ? r.stdout.split('\n').filter(Boolean) : [];
  }

  /** A window's place and size on the screen. */
  windowRect(id) {
    const out = this.xdotool('getwindowgeometry', '--shell', id).join('\n');
    const v = (k) => Number(out.match(new RegExp(`^${k}=(-?\\d+)`, 'm'))?.[1]);
    return { x: v('X'), y: v('Y'), width: v('WIDTH'), height: v('HEIGHT') };
  }

  /**
   * The ids of a program's visible windows (by its class name), leaving out small ones such as
   * its icon in the tray.
   */
  visibleWindows(classname, minSize = 60) {
    return this.xdotool('search', '--onlyvisible', '--classname', classname).filter((id) => {
      const r = this.windowRect(id);
      return r.width >= minSize && r.height >= minSize;
    });
  }

  /** The place and size of a program's first visible window, or null. */
  geometry(classname) {
    const [id] = this.visibleWindows(classname);
    return id ? this.windowRect(id) : null;
  }

  /** Presses keys (xdotool's names, e.g. "ctrl+alt+shift+Delete") in a program's window, as a keyboard does. */
  pressKeys(classname, keys, window = null) {
    const id = window ?? this.visibleWindows(classname)[0];
    if (!id) throw new Error(`no visible window of ${classname}`);
    this.xdotool('windowactivate', '--sync', id);
    this.xdotool('key', '--clearmodifiers', keys);
  }

  /** The screen as a PNG: the part a program's window covers, else the whole screen. */
  screenshot(classname) {
    const rect = classname ? this.geometry(classname) : null;
    return xwdToPng(readFileSync(join(this.fbdir, 'Xvfb_screen0')), rect);
  }

  async stop() {
    for (const p of this.processes.reverse()) {
      if (p.exitCode === null && p.signalCode === null) {
        p.kill('SIGTERM');
        await Promise.race([new Promise((r) => p.once('exit', r)), sleep(3000)]);
      }
    }
    rmSync(this.fbdir, { recursive: true, force: true });
  }
}

/** An XWD image of a true-colour screen (as Xvfb keeps it) as a PNG, cut to `rect` when given. */
export function xwdToPng(xwd, rect = null) {
  const h = (i) => xwd.readUInt32BE(i * 4);
  const headerSize = h(0);
  const screenWidth = h(4);
  const screenHeight = h(5);
  const left = Math.max(0, rect?.x ?? 0);
  const top = Math.max(0, rect?.y ?? 0);
  const width = Math.min(screenWidth - left, rect?.width ?? screenWidth);
  const height = Math.min(screenHeight - top, rect?.height ?? screenHeight);
  const byteOrder = h(7); // 0: least significant byte first
  const bitsPerPixel = h(11);
  const bytesPerLine = h(12);
  const masks = [h(14), h(15), h(16)];
  const ncolors = h(19);
  if (bitsPerPixel !== 32) throw new Error(`screen of ${bitsPerPixel} bits per pixel`);
  const shifts = masks.map((m) => Math.log2(m & -m));
  const start = headerSize + ncolors * 12;
  const raw = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    const row = y * (width * 3 + 1);
    raw[row] = 0;
    for (let x = 0; x < width; x++) {
      const at = start + (top + y) * bytesPerLine + (left + x) * 4;
      const v = byteOrder === 0 ? xwd.readUInt32LE(at) : xwd.readUInt32BE(at);
      for (let c = 0; c < 3; c++) raw[row + 1 + x * 3 + c] = (v & masks[c]) >>> shifts[c];
    }
  }
  return encodePng(width, height, raw);
}

const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const out = Buffer.alloc(12 + data.length);
  out.writeUInt32BE(data.length, 0);
  out.write(type, 4, 'ascii');
  data.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + data.length)), 8 + data.length);
  return out;
}

/** A PNG of 8-bit RGB rows, each already led by its filter byte. */
function encodePng(width, height, filteredRows) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 2; // colour type RGB
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(filteredRows, { level: 6 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}
