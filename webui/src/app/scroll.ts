// Scroll memory: the content area's vertical offset per full route text, in memory first and
// in sessionStorage so that it survives a reload of the page.

import { readStored, writeStored } from './storage';

const memory = new Map<string, number>();
const prefix = 'lm.scroll.';

export function rememberScroll(route: string, offset: number): void {
  const value = Math.max(0, Math.round(Number.isFinite(offset) ? offset : 0));
  memory.set(route, value);
  writeStored('session', prefix + route, String(value));
}

export function recallScroll(route: string): number {
  const known = memory.get(route);
  if (known !== undefined) return known;
  const stored = readStored('session', prefix + route);
  if (stored === null) return 0;
  const n = Number(stored);
  return Number.isFinite(n) && n > 0 ? Math.round(n) : 0;
}
