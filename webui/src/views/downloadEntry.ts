// Download tasks as the download list and the settings view read them from `loadDownloads`, with
// the tab, badge and buttons that a task's status gives it.

import type { TextKey } from '../i18n/texts';
import { textOf } from './records';

/** Download status codes of the download engine. */
export const Status = {
  idle: 0,
  ready: 1,
  readyOk: 2,
  downloading: 3,
  paused: 4,
  unzipping: 5,
  failed: 6,
  finished: 7,
  installing: 8,
  removed: 9,
} as const;

/** Item types of a task's main item. */
export const ItemType = { game: 1, emulator: 2, appUpdate: 3, component: 4 } as const;

export interface DownloadEntry {
  id: number;
  name: string;
  total: number;
  downloaded: number;
  progress: number;
  status: number;
  type: number;
  tid: number;
  reason: string;
}

const num = (v: unknown): number => {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : 0;
};

/** The entries of a `downloadsLoaded` list in answer order; anything that is not an object is left out. */
export function toDownloadEntries(list: unknown): DownloadEntry[] {
  if (!Array.isArray(list)) return [];
  const out: DownloadEntry[] = [];
  for (const item of list) {
    if (!item || typeof item !== 'object') continue;
    const r = item as Record<string, unknown>;
    out.push({
      id: num(r.id),
      name: textOf(r.name),
      total: num(r.total),
      downloaded: num(r.downloaded),
      progress: num(r.progress),
      status: num(r.status),
      type: num(r.type),
      tid: num(r.tid),
      reason: textOf(r.reason),
    });
  }
  return out;
}

export type DownloadTab = 'all' | 'active' | 'pending' | 'done';

export const downloadTabs: Array<{ tab: DownloadTab; text: TextKey }> = [
  { tab: 'all', text: 'downloadTabAll' },
  { tab: 'active', text: 'downloadTabActive' },
  { tab: 'pending', text: 'downloadTabPending' },
  { tab: 'done', text: 'downloadTabDone' },
];

const tabStatuses: Record<Exclude<DownloadTab, 'all'>, readonly number[]> = {
  active: [Status.downloading, Status.unzipping, Status.installing],
  pending: [Status.idle, Status.ready, Status.readyOk, Status.paused, Status.failed],
  done: [Status.finished],
};

export function inTab(status: number, tab: DownloadTab): boolean {
  return tab === 'all' || tabStatuses[tab].includes(status);
}

export type BadgeTone = 'primary' | 'tertiary' | 'error' | 'success' | 'neutral';

/** The status badge: its text and its colour. */
export function statusBadge(status: number): { text: TextKey; tone: BadgeTone } {
  switch (status) {
    case Status.downloading:
      return { text: 'statusDownloading', tone: 'primary' };
    case Status.paused:
      return { text: 'statusPaused', tone: 'tertiary' };
    case Status.unzipping:
      return { text: 'statusExtracting', tone: 'primary' };
    case Status.failed:
      return { text: 'statusFailed', tone: 'error' };
    case Status.finished:
      return { text: 'statusCompleted', tone: 'success' };
    case Status.installing:
      return { text: 'statusInstalling', tone: 'primary' };
    default:
      return { text: 'statusWaiting', tone: 'neutral' };
  }
}

/** The label of a task's progress in the settings view's emulator and component rows. */
export function progressLabel(status: number): TextKey {
  switch (status) {
    case Status.downloading:
      return 'statusDownloading';
    case Status.paused:
      return 'statusPaused';
    case Status.unzipping:
      return 'statusExtracting';
    case Status.installing:
      return 'statusInstalling';
    default:
      return 'statusWaiting';
  }
}

export type RowAction = 'run' | 'pause' | 'resume';

/**
 * The button before "remove" in a task's row, if any. Only a paused or failed task is resumed: a
 * task that a worker holds (downloading, extracting, installing) or that is being removed would
 * get a second worker on its files. A task still waiting for a worker can be paused.
 */
export function rowAction(entry: Pick<DownloadEntry, 'status' | 'type'>): RowAction | null {
  switch (entry.status) {
    case Status.finished:
      return entry.type === ItemType.game ? 'run' : null;
    case Status.idle:
    case Status.ready:
    case Status.readyOk:
    case Status.downloading:
    case Status.unzipping:
      return 'pause';
    case Status.paused:
    case Status.failed:
      return 'resume';
    default:
      return null;
  }
}
