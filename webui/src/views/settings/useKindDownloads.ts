// The live downloads of one kind (emulators or components) for the settings view's rows, and the
// pending marks that bridge the moment between a click and the task showing up in the list.

import { useCallback, useEffect, useRef, useState } from 'react';
import { fetchDownloads, onSignal } from '../../bridge/client';
import { Status, toDownloadEntries, type DownloadEntry } from '../downloadEntry';

/** How long a pending mark waits for its task after the marks or the list last changed. */
export const pendingLapseMs = 8000;

export interface KindDownloads {
  /** Live tasks (not failed, finished or removed), keyed by the emulator or component id. */
  map: Map<number, DownloadEntry>;
  marks: Set<number>;
  /** True when the id has a live task or a pending mark. */
  busy(id: number): boolean;
  mark(id: number): void;
  unmark(id: number): void;
}

const sameEntries = (a: Map<number, DownloadEntry>, b: Map<number, DownloadEntry>) =>
  a.size === b.size &&
  [...a].every(([id, e]) => {
    const o = b.get(id);
    return !!o && o.status === e.status && o.progress === e.progress && o.id === e.id;
  });

/**
 * Reads the download list on mount and on every `downloadsChanged`. When a task of the kind
 * finishes (it was not finished in the previous answer), the marks are cleared and `onFinished`
 * runs, so the caller reads its list again and shows the item installed.
 */
export function useKindDownloads(kind: number, onFinished: () => void): KindDownloads {
  const [map, setMap] = useState<Map<number, DownloadEntry>>(() => new Map());
  const [marks, setMarks] = useState<Set<number>>(() => new Set());
  const finishedHook = useRef(onFinished);
  finishedHook.current = onFinished;

  useEffect(() => {
    let live = true;
    let asked = 0;
    let shown = 0;
    let finished: Set<number> | null = null;
    const read = () => {
      const round = ++asked;
      fetchDownloads().then(
        (raw) => {
          if (!live || round < shown) return;
          shown = round;
          const entries = toDownloadEntries(raw).filter((e) => e.type === kind);
          const next = new Map<number, DownloadEntry>();
          for (const e of entries) {
            if (e.status !== Status.failed && e.status !== Status.finished && e.status !== Status.removed) next.set(e.tid, e);
          }
          setMap((prev) => (sameEntries(prev, next) ? prev : next));
          const done = new Set(entries.filter((e) => e.status === Status.finished).map((e) => e.id));
          const before = finished;
          finished = done;
          if (before && [...done].some((id) => !before.has(id))) {
            setMarks(new Set());
            finishedHook.current();
          }
        },
        () => undefined,
      );
    };
    read();
    const off = onSignal('downloadsChanged', read);
    return () => {
      live = false;
      off();
    };
  }, [kind]);

  // A mark whose task is listed has done its job; the others lapse a while after the last change.
  const mapKeys = [...map.keys()].sort((a, b) => a - b).join(',');
  useEffect(() => {
    if (marks.size === 0) return;
    const listed = [...marks].filter((id) => map.has(id));
    if (listed.length > 0) {
      setMarks((prev) => new Set([...prev].filter((id) => !map.has(id))));
      return;
    }
    const timer = setTimeout(() => setMarks(new Set()), pendingLapseMs);
    return () => clearTimeout(timer);
    // The lapse restarts when the marks or the set of listed ids change, not on every progress step.
  }, [marks, mapKeys]);

  const mark = useCallback((id: number) => setMarks((prev) => new Set(prev).add(id)), []);
  const unmark = useCallback(
    (id: number) =>
      setMarks((prev) => {
        if (!prev.has(id)) return prev;
        const next = new Set(prev);
        next.delete(id);
        return next;
      }),
    [],
  );
  return { map, marks, busy: (id) => map.has(id) || marks.has(id), mark, unmark };
}
