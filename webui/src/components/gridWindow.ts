// A long grid that draws only the rows that can be seen, and a few around them. The grid keeps
// the height of all its rows (padding above and below the drawn ones), so the scroll bar, the
// frame's scroll memory and whatever follows the grid behave as if every row were there.
//
// The grid is a CSS grid of equal rows inside a scrolling ancestor (the frame's content area).
// Its column count and row gap come from its own computed style, the row height from its drawn
// items, so the layout stays the style sheet's. The window moves with the scroll position and is
// drawn in the same frame (synchronously), so a scroll never shows an empty stretch.
//
// Scrolling must not build a screen of new elements every frame: each drawn item has a slot (its
// index modulo the window's size) that is its key, the items are drawn in slot order and placed
// in their cell explicitly (`cellOf`), so an item that scrolls in takes over the elements of one
// that scrolled out, and the elements never move in the document.

import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from 'react';
import { flushSync } from 'react-dom';

/**
 * The items to draw, [first, last), and the space that stands in for the rows above and below
 * (the grid's top and bottom padding). `slots` is the number of item keys in use.
 */
export interface GridWindow {
  first: number;
  last: number;
  before: number;
  after: number;
  columns: number;
  slots: number;
}

export interface GridGeometry {
  columns: number;
  /** Row height plus the gap between rows, in pixels. */
  pitch: number;
  gap: number;
}

/**
 * The window for `count` items when the grid's top lies `top` pixels below the top of a view
 * `height` pixels high; `spare` rows are drawn beyond each edge.
 */
export function windowOf(count: number, g: GridGeometry, top: number, height: number, spare: number): GridWindow {
  const rows = Math.ceil(count / g.columns);
  // Rows that one view can touch, with the spare ones: never fewer keys than drawn items.
  const slots = (Math.ceil(height / Math.max(1, g.pitch)) + 1 + 2 * spare) * g.columns;
  if (rows === 0 || g.pitch <= 0) return { first: 0, last: count, before: 0, after: 0, columns: g.columns, slots: Math.max(slots, count) };
  // At least one row is drawn (the last one when the view lies past the grid): the grid keeps its
  // exact height and an item to take its measure from.
  const start = Math.min(rows - 1, Math.max(0, Math.floor(-top / g.pitch) - spare));
  const end = Math.max(start + 1, Math.min(rows, start + slots / g.columns, Math.ceil((height - top) / g.pitch) + spare));
  return {
    first: start * g.columns,
    last: Math.min(count, end * g.columns),
    // The rows above are empty tracks of the grid (the drawn items sit in their own row), each
    // followed by a gap: the padding makes up the rest of their height.
    before: start * (g.pitch - g.gap),
    after: end < rows ? (rows - end) * g.pitch : 0,
    columns: g.columns,
    slots,
  };
}

/**
 * The drawn items below `count` in slot order (each item's slot is its index modulo `slots`); a
 * window of a longer list, until the grid's next measure, draws only what there is.
 */
export function slotOrder(win: GridWindow, count = win.last): number[] {
  const out: number[] = [];
  for (let i = win.first; i < Math.min(win.last, count); i++) out.push(i);
  return out.sort((a, b) => (a % win.slots) - (b % win.slots));
}

/** The grid cell (1-based row and column) of item `index`. */
export function cellOf(win: GridWindow, index: number): { row: number; column: number } {
  return { row: Math.floor(index / win.columns) + 1, column: (index % win.columns) + 1 };
}

/** The nearest ancestor that scrolls vertically; null for the document itself. */
function scrollingAncestor(el: HTMLElement): HTMLElement | null {
  for (let p = el.parentElement; p; p = p.parentElement) {
    const overflow = getComputedStyle(p).overflowY;
    if (overflow === 'auto' || overflow === 'scroll') return p;
  }
  return null;
}

/**
 * Columns, gap and row pitch of the grid as drawn; the row height is that of its tallest item,
 * to the fraction of a pixel the layout gives it (a 16:9 cover is rarely a whole number of pixels
 * high). A height in whole pixels would make the rows that stand in for the undrawn ones a little
 * shorter or taller than the drawn ones, so the grid's height, and the offset of its end, would
 * change with the rows drawn.
 */
function measure(grid: HTMLElement, known: GridGeometry | null): GridGeometry | null {
  const style = getComputedStyle(grid);
  const columns = style.gridTemplateColumns.split(' ').filter((t) => t !== '').length;
  const gap = parseFloat(style.rowGap) || 0;
  if (columns === 0 || !grid.firstElementChild) return known;
  let height = 0;
  for (let item = grid.firstElementChild as HTMLElement | null; item; item = item.nextElementSibling as HTMLElement | null)
    height = Math.max(height, item.getBoundingClientRect().height);
  // A window that holds only a short item (the last row's tile) keeps the known row height.
  if (known && known.columns === columns && grid.childElementCount < columns && known.pitch > height + gap) return known;
  return { columns, gap, pitch: height + gap };
}

const same = (a: GridWindow, b: GridWindow) =>
  a.first === b.first && a.last === b.last && a.before === b.before && a.after === b.after && a.columns === b.columns && a.slots === b.slots;

/** Before the first measurement: the first item alone, to take the grid's measure from. */
const guess = (count: number): GridWindow => ({ first: 0, last: Math.min(count, 1), before: 0, after: 0, columns: 1, slots: 1 });

/**
 * The window of a grid of `count` items; `grid` is the grid element (it may come and go). The
 * caller draws items [first, last) and puts `before` and `after` as the grid's top and bottom
 * padding.
 */
export function useGridWindow(grid: RefObject<HTMLElement | null>, count: number, spare = 2): GridWindow {
  const [win, setWin] = useState<GridWindow>(() => guess(count));
  const latest = useRef(win);
  latest.current = win;
  const geometry = useRef<GridGeometry | null>(null);
  // The element followed now, and how to stop following it.
  const followed = useRef<{ el: HTMLElement; scroller: HTMLElement | null; stop: () => void } | null>(null);

  // The window for the current scroll position, from the latest count.
  const compute = useRef<() => GridWindow | null>(() => null);
  compute.current = () => {
    const f = followed.current;
    const g = geometry.current;
    if (!f || !g) return null;
    const top = f.el.getBoundingClientRect().top - (f.scroller ? f.scroller.getBoundingClientRect().top : 0);
    return windowOf(count, g, top, f.scroller ? f.scroller.clientHeight : window.innerHeight, spare);
  };

  const follow = useCallback((el: HTMLElement) => {
    const scroller = scrollingAncestor(el);
    const onScroll = () => {
      const w = compute.current();
      if (w && !same(w, latest.current)) flushSync(() => setWin(w));
    };
    // A new width of the grid may change the columns and the row height (its own height follows
    // the window); a new height of the view shows more or fewer rows.
    let width = -1;
    const resized = new ResizeObserver((entries) => {
      for (const entry of entries) {
        if (entry.target !== el || entry.contentRect.width === width) continue;
        width = entry.contentRect.width;
        geometry.current = measure(el, geometry.current);
      }
      const w = compute.current();
      if (w && !same(w, latest.current)) setWin(w);
    });
    const target: HTMLElement | Window = scroller ?? window;
    target.addEventListener('scroll', onScroll, { passive: true });
    if (!scroller) window.addEventListener('resize', onScroll);
    resized.observe(el);
    if (scroller) resized.observe(scroller);
    followed.current = {
      el,
      scroller,
      stop: () => {
        target.removeEventListener('scroll', onScroll);
        window.removeEventListener('resize', onScroll);
        resized.disconnect();
      },
    };
  }, []);

  // After every drawing: the grid may be new, and its geometry may have changed (first drawing,
  // other items, another width).
  useLayoutEffect(() => {
    const el = grid.current;
    if (followed.current?.el !== el) {
      followed.current?.stop();
      followed.current = null;
      if (el) follow(el);
    }
    if (!el) return;
    geometry.current = measure(el, geometry.current);
    const w = compute.current() ?? guess(count);
    if (!same(w, latest.current)) setWin(w);
  });

  useLayoutEffect(
    () => () => {
      followed.current?.stop();
      followed.current = null;
    },
    [],
  );

  return win;
}
