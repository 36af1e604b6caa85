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

/** How long a restore waits for the content to grow to its offset. */
export const restorePatience = 15000;

/**
 * Brings the content area `el` to `target` on the next animation frame, and, while its content is
 * still too short (a view that waits for its list), again each time the content grows, until the
 * offset is reached. The wait ends when the user scrolls (wheel, touch, keys, a press on the scroll
 * bar) or after `restorePatience` ms; `settled` is called then, or when the offset is reached. The
 * returned function ends the wait without calling `settled`.
 */
export function restoreScroll(el: HTMLElement, target: number, settled: () => void = () => undefined): () => void {
  let done = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const resized = new ResizeObserver(() => apply());
  const added = new MutationObserver(() => watchChildren());
  const userEvents = ['wheel', 'touchstart', 'keydown', 'pointerdown'] as const;
  const settle = () => {
    if (done) return;
    stop();
    settled();
  };

  function stop() {
    done = true;
    cancelAnimationFrame(frame);
    clearTimeout(timer);
    resized.disconnect();
    added.disconnect();
    for (const type of userEvents) el.removeEventListener(type, settle);
  }
  function apply() {
    if (done) return;
    const room = Math.max(0, el.scrollHeight - el.clientHeight);
    el.scrollTo({ top: Math.min(target, room), behavior: 'auto' });
    if (room >= target) settle();
  }
  function watchChildren() {
    for (const child of Array.from(el.children)) resized.observe(child);
  }

  const frame = requestAnimationFrame(() => {
    apply();
    if (done) return;
    watchChildren();
    added.observe(el, { childList: true });
    for (const type of userEvents) el.addEventListener(type, settle, { passive: true });
    timer = setTimeout(settle, restorePatience);
  });
  return stop;
}
