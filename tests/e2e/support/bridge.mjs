// The page's live channel object "bridge", reached from outside the page: the web channel's
// page library makes every published object with its QObject constructor, so the heap holds
// exactly the objects the program published. Used to read what the program really publishes
// and, where a check needs it, to call a slot exactly as the page does.

import { readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';

export const sourceDir = resolve(join(new URL('.', import.meta.url).pathname, '../../..'));

/**
 * Members every QObject publishes, the page library's own helpers on each object, and the
 * "undefined" signal the library adds for each property without a notify signal.
 */
const inherited = new Set([
  'undefined',
  'objectName',
  'objectNameChanged',
  'destroyed',
  'deleteLater',
  'unwrapQObject',
  'unwrapProperties',
  'propertyUpdate',
  'signalEmitted',
]);

/** Runs `fn` (a function text) with `this` bound to the channel object named "bridge". */
export async function onBridge(page, fn, args = []) {
  const proto = await page.send('Runtime.evaluate', { expression: 'QObject.prototype' });
  if (!proto.result.objectId) throw new Error('the page has no web channel library');
  const { objects } = await page.send('Runtime.queryObjects', { prototypeObjectId: proto.result.objectId });
  const r = await page.send('Runtime.callFunctionOn', {
    objectId: objects.objectId,
    functionDeclaration: `function (...args) {
      const bridge = this.find((o) => o.__id__ === 'bridge');
      if (!bridge) throw new Error('no object "bridge" on the channel');
      return (${fn}).apply(bridge, args);
    }`,
    arguments: args.map((value) => ({ value })),
    returnByValue: true,
    awaitPromise: true,
  });
  if (r.exceptionDetails) throw new Error(`page: ${r.exceptionDetails.exception?.description ?? r.exceptionDetails.text}`);
  return r.result.value;
}

/** What the running program publishes: property values and the names of signals and slots. */
export function publishedTable(page) {
  return onBridge(
    page,
    `function (inherited) {
      const table = { properties: {}, signals: [], slots: [] };
      for (const key of Object.getOwnPropertyNames(this)) {
        if (key.startsWith('__') || key.startsWith('_q_') || key.includes('(') || inherited.includes(key)) continue;
        const d = Object.getOwnPropertyDescriptor(this, key);
        if (d.get) table.properties[key] = this[key];
        else if (typeof d.value === 'function') table.slots.push(key);
        else if (d.value && typeof d.value.connect === 'function') table.signals.push(key);
      }
      return table;
    }`,
    [[...inherited]],
  );
}

/** Calls a slot with plain arguments as the page does (fire and forget). */
export function callSlot(page, slot, ...args) {
  return onBridge(page, `function (slot, args) { this[slot](...args); return true; }`, [slot, args]);
}

/** The page's contract module (webui/src/bridge/contract.ts), compiled with the page's own esbuild. */
export async function contractTable() {
  const loaded = await import(join(sourceDir, 'webui/node_modules/esbuild/lib/main.js'));
  const esbuild = loaded.transformSync ? loaded : loaded.default;
  const source = readFileSync(join(sourceDir, 'webui/src/bridge/contract.ts'), 'utf8');
  const { code } = esbuild.transformSync(source, { loader: 'ts', format: 'esm' });
  const module = await import(`data:text/javascript;base64,${Buffer.from(code).toString('base64')}`);
  return module.bridgeTable;
}
