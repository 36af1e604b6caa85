// The classify view's query, its geometry (columns and page size from the width of the results)
// and the copy of the query kept in memory and in sessionStorage, so that coming back from a
// game, or reloading the page, returns to the same search, filters and page.

import { readStored, writeStored } from '../app/storage';

export const cardMinWidth = 156;
export const gridGap = 24;
export const rowsPerPage = 6;
export const minColumns = 2;
export const maxColumns = 8;

/** Columns of whole cards that fit the width (0 before the width is known). */
export function columnsFor(width: number): number {
  if (!(width > 0)) return 0;
  const fit = Math.floor((width + gridGap) / (cardMinWidth + gridGap));
  return Math.min(maxColumns, Math.max(minColumns, fit));
}

/** The page that keeps the first game of `page` (at the old page size) in view at the new size. */
export function reaimPage(page: number, oldSize: number, newSize: number): number {
  if (!(oldSize > 0) || !(newSize > 0)) return page;
  return Math.max(1, Math.floor(((page - 1) * oldSize) / newSize) + 1);
}

export function totalPages(total: number, pageSize: number): number {
  return Math.max(1, Math.ceil(total / Math.max(pageSize, 1)));
}

export interface ClassifyQuery {
  emulatorId: string;
  language: string;
  categoryId: string;
  orderBy: number;
  page: number;
  keyword: string;
}

export const sortOrders = [
  { key: 'sortHot', order: 2 },
  { key: 'sortLatest', order: 1 },
  { key: 'sortRecommended', order: 0 },
] as const;

export const defaultQuery = (keyword: string): ClassifyQuery => ({
  emulatorId: '0',
  language: '0',
  categoryId: '0',
  orderBy: 2,
  page: 1,
  keyword,
});

const storageKey = 'lm.classify.state';
let memory: ClassifyQuery | null = null;

const idText = (v: unknown) => (typeof v === 'string' && v !== '' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '0');

/** The saved query (memory first, then sessionStorage); null when there is none or it does not parse. */
export function savedQuery(): ClassifyQuery | null {
  if (memory) return memory;
  const text = readStored('session', storageKey);
  if (text === null) return null;
  let raw: unknown;
  try {
    raw = JSON.parse(text);
  } catch {
    return null;
  }
  if (!raw || typeof raw !== 'object') return null;
  const r = raw as Record<string, unknown>;
  const order = typeof r.orderBy === 'number' && Number.isFinite(r.orderBy) ? r.orderBy : 2;
  const page = typeof r.page === 'number' && Number.isFinite(r.page) ? Math.max(1, Math.floor(r.page)) : 1;
  return {
    emulatorId: idText(r.emulatorId),
    language: idText(r.language),
    categoryId: idText(r.categoryId),
    orderBy: order,
    page,
    keyword: typeof r.keyword === 'string' ? r.keyword : '',
  };
}

export function saveQuery(query: ClassifyQuery): void {
  memory = { ...query };
  writeStored('session', storageKey, JSON.stringify(memory));
}

/** Where a search for `keyword` starts: the saved query when it is for that keyword, else the defaults. */
export function startingQuery(keyword: string): ClassifyQuery {
  const saved = savedQuery();
  return saved && saved.keyword === keyword ? { ...saved } : defaultQuery(keyword);
}

/** Forgets the memory copy (tests of a fresh page life). */
export function forgetSavedQuery(): void {
  memory = null;
}
