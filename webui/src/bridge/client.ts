// The page's road to the native side: waiting for the channel object, pairing each request with
// its answer signal and a time-out, and the signal listeners of the views.
//
// Every signal is connected to the channel once, through a small hub: the channel's page library
// calls a signal's connections in a loop over the live list, so a callback that disconnected
// itself during that loop would make the next one be skipped. The hub calls its own listeners
// from a copy, and connects to the channel while it has any and disconnects when the last leaves.

import type { Bridge, SignalArgs, SignalName, SlotArgs, SlotName, SlotResult } from './contract';
import { isWebAddress } from './format';

/** The bridge cannot be reached at all: the page runs outside the program, or no object was registered. */
export class BridgeUnavailableError extends Error {}

export const notInsideHost = 'not running inside Qt WebEngine';
export const objectNotRegistered = 'bridge object not registered';

/** True when a rejection means there is no bridge at all (and never a failed or late answer). */
export function isBridgeMissing(error: unknown): boolean {
  return error instanceof BridgeUnavailableError;
}

interface ChannelGlobals {
  qt?: { webChannelTransport?: unknown };
  QWebChannel?: new (transport: unknown, ready: (channel: { objects: Record<string, unknown> }) => void) => unknown;
}

let bridgePromise: Promise<Bridge> | null = null;
let bridgeRef: Bridge | null = null;

/** The bridge, once for the life of the page; a failed wait is final. */
export function getBridge(): Promise<Bridge> {
  if (bridgePromise) return bridgePromise;
  bridgePromise = new Promise<Bridge>((resolve, reject) => {
    const g = globalThis as unknown as ChannelGlobals;
    const transport = g.qt?.webChannelTransport;
    const Channel = g.QWebChannel;
    if (!transport || typeof Channel !== 'function') {
      reject(new BridgeUnavailableError(notInsideHost));
      return;
    }
    try {
      new Channel(transport, (channel) => {
        const object = channel?.objects?.bridge;
        if (!object) {
          reject(new BridgeUnavailableError(objectNotRegistered));
          return;
        }
        bridgeRef = object as Bridge;
        resolve(bridgeRef);
      });
    } catch {
      reject(new BridgeUnavailableError(notInsideHost));
    }
  });
  // A page that never asks again must not report an unhandled rejection.
  bridgePromise.catch(() => undefined);
  return bridgePromise;
}

/** The bridge if it is connected already, else null (the title bar acts only on a connected bridge). */
export function connectedBridge(): Bridge | null {
  return bridgeRef;
}

// ---------------------------------------------------------------------------------------------
// Signal listeners

type AnyListener = (...args: never[]) => void;
interface Hub {
  entries: Set<{ fn: AnyListener }>;
  relay: ((...args: unknown[]) => void) | null;
}
const hubs = new Map<SignalName, Hub>();

function listenNow<N extends SignalName>(bridge: Bridge, name: N, fn: (...args: SignalArgs<N>) => void): () => void {
  let hub = hubs.get(name);
  if (!hub) {
    hub = { entries: new Set(), relay: null };
    hubs.set(name, hub);
  }
  const h = hub;
  const entry = { fn: fn as unknown as AnyListener };
  h.entries.add(entry);
  if (!h.relay) {
    h.relay = (...args: unknown[]) => {
      for (const e of [...h.entries]) {
        if (!h.entries.has(e)) continue;
        try {
          (e.fn as unknown as (...a: unknown[]) => void)(...args);
        } catch (err) {
          console.warn(`listener of ${name} failed:`, err);
        }
      }
    };
    (bridge[name] as unknown as { connect(f: unknown): void }).connect(h.relay);
  }
  return () => {
    if (!h.entries.delete(entry)) return;
    if (h.entries.size === 0 && h.relay) {
      (bridge[name] as unknown as { disconnect(f: unknown): void }).disconnect(h.relay);
      h.relay = null;
    }
  };
}

/**
 * Listens to a bridge signal until the returned function is called. Connects at once when the
 * bridge is connected already, else as soon as it is; without a bridge it does nothing.
 */
export function onSignal<N extends SignalName>(name: N, fn: (...args: SignalArgs<N>) => void): () => void {
  if (bridgeRef) return listenNow(bridgeRef, name, fn);
  let off: (() => void) | null = null;
  let cancelled = false;
  getBridge().then(
    (b) => {
      if (!cancelled) off = listenNow(b, name, fn);
    },
    () => undefined,
  );
  return () => {
    cancelled = true;
    off?.();
    off = null;
  };
}

/** Number of page listeners of each signal (for tests of listener hygiene). */
export function listenerCounts(): Record<string, number> {
  const out: Record<string, number> = {};
  for (const [name, hub] of hubs) out[name] = hub.entries.size;
  return out;
}

// ---------------------------------------------------------------------------------------------
// Calls

function invoke<N extends SlotName>(bridge: Bridge, slot: N, args: SlotArgs<N>, callback?: (r: SlotResult<N>) => void) {
  const fn = bridge[slot] as unknown as (...a: unknown[]) => void;
  if (callback) fn.call(bridge, ...args, callback);
  else fn.call(bridge, ...args);
}

/** A call that expects no answer: waits for the bridge, calls the slot and ignores every error. */
export function fire<N extends SlotName>(slot: N, ...args: SlotArgs<N>): void {
  const run = (b: Bridge) => {
    try {
      invoke(b, slot, args);
    } catch {
      /* fire-and-forget */
    }
  };
  if (bridgeRef) run(bridgeRef);
  else getBridge().then(run, () => undefined);
}

/** Like `fire`, but says whether the call could be made (false: no bridge, or the call was refused). */
export function fireChecked<N extends SlotName>(slot: N, ...args: SlotArgs<N>): Promise<boolean> {
  return getBridge().then(
    (b) => {
      try {
        invoke(b, slot, args);
        return true;
      } catch {
        return false;
      }
    },
    () => false,
  );
}

/** A call whose slot returns a value, delivered through the channel's trailing callback. */
export function callForResult<N extends SlotName>(slot: N, ...args: SlotArgs<N>): Promise<SlotResult<N>> {
  return getBridge().then(
    (b) => new Promise<SlotResult<N>>((resolve) => invoke(b, slot, args, resolve)),
  );
}

/** Opens an address in the system's browser; only http and https addresses are handed over. */
export function openExternal(url: unknown): boolean {
  if (!isWebAddress(url)) return false;
  fire('openUrl', url);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Requests paired with their answers

export const timeoutMessage = 'timeout';

/**
 * Connects a listener to the answer, calls the slot, starts the timer. The first answer completes
 * the request, whoever caused it; `accept` may return undefined to let an answer pass.
 */
function pairRequest<N extends SlotName, A extends SignalName, R>(
  slot: N,
  args: SlotArgs<N>,
  answer: A,
  timeoutMs: number | null,
  accept: (...a: SignalArgs<A>) => { value: R } | undefined,
  alsoFailOn?: 'failed',
): Promise<R> {
  return getBridge().then(
    (bridge) =>
      new Promise<R>((resolve, reject) => {
        let done = false;
        let timer: ReturnType<typeof setTimeout> | undefined;
        const offs: Array<() => void> = [];
        const finish = () => {
          done = true;
          if (timer !== undefined) clearTimeout(timer);
          offs.forEach((off) => off());
        };
        offs.push(
          listenNow(bridge, answer, (...a: SignalArgs<A>) => {
            if (done) return;
            let result: { value: R } | undefined;
            try {
              result = accept(...a);
            } catch (err) {
              finish();
              reject(err instanceof Error ? err : new Error(String(err)));
              return;
            }
            if (!result) return;
            finish();
            resolve(result.value);
          }),
        );
        if (alsoFailOn) {
          offs.push(
            listenNow(bridge, alsoFailOn, (message: string) => {
              if (done) return;
              finish();
              reject(new Error(typeof message === 'string' ? message : ''));
            }),
          );
        }
        try {
          invoke(bridge, slot, args);
        } catch (err) {
          finish();
          reject(err instanceof Error ? err : new Error(String(err)));
          return;
        }
        if (timeoutMs !== null) {
          timer = setTimeout(() => {
            if (done) return;
            finish();
            reject(new Error(timeoutMessage));
          }, timeoutMs);
        }
      }),
  );
}

const parsed = <T>(text: string): T => JSON.parse(text) as T;
const whole = <T>(value: T) => ({ value });

export interface FeaturedAnswer {
  featured: Record<string, unknown>;
  carousel: Record<string, unknown>;
}
export interface FiltersAnswer {
  categories: unknown;
  languages: unknown;
  emulators: unknown;
}

let featuredCache: FeaturedAnswer | null = null;
let filtersCache: FiltersAnswer | null = null;

/** The catalogue's featured answer, asked once per page life; any `failed` while it waits ends it. */
export function fetchFeatured(): Promise<FeaturedAnswer> {
  if (featuredCache) return Promise.resolve(featuredCache);
  return pairRequest(
    'loadFeatured',
    [],
    'featuredLoaded',
    null,
    (f, c) => whole({ featured: parsed<Record<string, unknown>>(f), carousel: parsed<Record<string, unknown>>(c) }),
    'failed',
  ).then((answer) => (featuredCache = answer));
}

export function fetchFilters(): Promise<FiltersAnswer> {
  if (filtersCache) return Promise.resolve(filtersCache);
  return pairRequest('loadClassifyFilters', [], 'classifyFiltersLoaded', 15000, (c, l, e) =>
    whole({ categories: parsed(c), languages: parsed(l), emulators: parsed(e) }),
  ).then((answer) => (filtersCache = answer));
}

export interface SearchAnswer {
  games: unknown[];
  total: number;
}
export type SearchQuery = SlotArgs<'classifySearch'>;

// Answers of `classifySearch` carry no request id, so at most one search is in flight: a newer
// query waits for the outstanding one and is sent when it settles; a query that was still
// waiting when an even newer one came is dropped with "superseded".
let searchInFlight = false;
let searchWaiting: { query: SearchQuery; resolve: (a: SearchAnswer) => void; reject: (e: Error) => void } | null = null;
export const supersededMessage = 'superseded';

function sendSearch(query: SearchQuery, resolve: (a: SearchAnswer) => void, reject: (e: Error) => void) {
  searchInFlight = true;
  pairRequest('classifySearch', query, 'classifyLoaded', 20000, (games, total) =>
    whole({ games: parsed<unknown[]>(games), total: Number(total) || 0 }),
  )
    .then(resolve, reject)
    .finally(() => {
      searchInFlight = false;
      const next = searchWaiting;
      searchWaiting = null;
      if (next) sendSearch(next.query, next.resolve, next.reject);
    });
}

export function fetchSearch(...query: SearchQuery): Promise<SearchAnswer> {
  return new Promise<SearchAnswer>((resolve, reject) => {
    if (!searchInFlight) {
      sendSearch(query, resolve, reject);
      return;
    }
    searchWaiting?.reject(new Error(supersededMessage));
    searchWaiting = { query, resolve, reject };
  });
}

/** One game's details: only an answer for the requested id completes it. */
export function fetchGameInfo(gameId: number): Promise<Record<string, unknown>> {
  const wanted = String(gameId);
  return pairRequest('loadGameInfo', [gameId], 'gameInfoLoaded', 20000, (json) => {
    let game: unknown;
    try {
      game = JSON.parse(json);
    } catch {
      return undefined;
    }
    if (!game || typeof game !== 'object') return undefined;
    const id = (game as { gameid?: unknown }).gameid;
    return id !== undefined && id !== null && String(id) === wanted ? whole(game as Record<string, unknown>) : undefined;
  });
}

// The library: one copy for the page's life, shared by the my-games view and the installed sets.
// Asking again sends the copy's revision, and the native side answers with what changed since
// (new or changed entries, the ids that are gone) or, for a copy it does not know, the whole
// list: an unchanged library of 10,000 games answers in a few bytes instead of a megabyte.
// One question at a time, so that each answer meets the copy it was computed for; a caller that
// comes while one is out gets the next one.
interface LibraryCopy {
  revision: number;
  games: unknown[];
}
interface LibraryChanges {
  full: boolean;
  games: unknown[];
  removed: unknown[];
  revision: number;
  since: number;
}
let library: LibraryCopy | null = null;
let asking: Promise<unknown[]> | null = null;
let askingAgain: Promise<unknown[]> | null = null;

const gameIdOf = (entry: unknown) => Number((entry as { id?: unknown } | null)?.id);

/** The copy after an answer; its list is the same array when nothing changed. */
export function withChanges(copy: LibraryCopy | null, answer: LibraryChanges): LibraryCopy {
  if (answer.full || !copy) return { revision: answer.revision, games: answer.games };
  if (answer.games.length === 0 && answer.removed.length === 0) return { revision: answer.revision, games: copy.games };
  const removed = new Set(answer.removed.map(Number));
  const changed = new Map(answer.games.map((g) => [gameIdOf(g), g]));
  const games: unknown[] = [];
  for (const g of copy.games) {
    const id = gameIdOf(g);
    if (removed.has(id)) continue;
    const now = changed.get(id);
    changed.delete(id);
    games.push(now ?? g);
  }
  // New games take their place in the native order, by id.
  if (changed.size > 0) games.push(...changed.values()), games.sort((a, b) => gameIdOf(a) - gameIdOf(b));
  return { revision: answer.revision, games };
}

function readChanges(json: string): LibraryChanges {
  const a = JSON.parse(json) as Partial<LibraryChanges> | null;
  return {
    full: a?.full === true,
    games: Array.isArray(a?.games) ? a.games : [],
    removed: Array.isArray(a?.removed) ? a.removed : [],
    revision: Number(a?.revision) || 0,
    since: Number(a?.since),
  };
}

function askForChanges(): Promise<unknown[]> {
  const since = library?.revision ?? 0;
  return pairRequest('loadMyGameChanges', [since], 'myGameChanges', 15000, (json) => {
    const answer = readChanges(json);
    // An answer for another copy (a late one) is not this question's.
    return answer.full || answer.since === since ? whole(answer) : undefined;
  }).then((answer) => {
    const base = library && library.revision === since ? library : null;
    // The page changed its copy meanwhile: changes for the old one do not apply, and the next
    // question gets the whole list.
    if (!answer.full && !base) return library?.games ?? [];
    library = withChanges(base, answer);
    return library.games;
  });
}

/** The library list of the page's copy; null before the first answer. */
export function knownMyGames(): unknown[] | null {
  return library?.games ?? null;
}

/**
 * Keeps a list the page changed itself (a removal, a new name, an import's answer); the next
 * question asks for the whole list, so that the native side's own outcome replaces it.
 */
export function keepMyGames(list: unknown[]): void {
  library = { revision: 0, games: list };
}

/** The library, brought up to date (a rejection leaves the copy as it was). */
export function fetchMyGames(): Promise<unknown[]> {
  if (!asking) {
    asking = askForChanges().finally(() => {
      asking = null;
    });
    return asking;
  }
  if (!askingAgain) {
    askingAgain = asking
      .catch(() => undefined)
      .then(() => {
        askingAgain = null;
        return fetchMyGames();
      });
  }
  return askingAgain;
}

export function fetchSettings(): Promise<Record<string, unknown>> {
  return pairRequest('loadSettings', [], 'settingsLoaded', 10000, (json) => whole(parsed<Record<string, unknown>>(json)));
}

export function fetchEmulators(): Promise<unknown[]> {
  return pairRequest('loadEmulators', [], 'emulatorsLoaded', 10000, (json) => whole(parsed<unknown[]>(json)));
}

export function fetchModules(): Promise<unknown[]> {
  return pairRequest('loadModules', [], 'modulesLoaded', 10000, (json) => whole(parsed<unknown[]>(json)));
}

export function fetchContact(): Promise<Record<string, unknown>> {
  return pairRequest('loadContactUs', [], 'contactUsLoaded', 15000, (json) => whole(parsed<Record<string, unknown>>(json)));
}

export function sendFeedback(description: string, contact: string): Promise<{ ok: boolean; message: string }> {
  return pairRequest('submitFeedback', [description, contact], 'feedbackResult', 30000, (ok, message) =>
    whole({ ok: ok === true, message: typeof message === 'string' ? message : '' }),
  );
}

// Download-list requests are answered first in, first out by one permanent listener.
interface DownloadsWaiter {
  resolve: (list: unknown[]) => void;
  reject: (e: Error) => void;
  timer: ReturnType<typeof setTimeout>;
}
const downloadsQueue: DownloadsWaiter[] = [];
let downloadsListening = false;

export function fetchDownloads(): Promise<unknown[]> {
  return getBridge().then(
    (bridge) =>
      new Promise<unknown[]>((resolve, reject) => {
        if (!downloadsListening) {
          downloadsListening = true;
          listenNow(bridge, 'downloadsLoaded', (json: string) => {
            const waiter = downloadsQueue.shift();
            if (!waiter) return;
            clearTimeout(waiter.timer);
            let list: unknown;
            try {
              list = JSON.parse(json);
            } catch {
              waiter.reject(new Error('bad downloads json'));
              return;
            }
            waiter.resolve(Array.isArray(list) ? list : []);
          });
        }
        const waiter: DownloadsWaiter = {
          resolve,
          reject,
          timer: setTimeout(() => {
            const at = downloadsQueue.indexOf(waiter);
            if (at >= 0) downloadsQueue.splice(at, 1);
            reject(new Error(timeoutMessage));
          }, 10000),
        };
        downloadsQueue.push(waiter);
        try {
          invoke(bridge, 'loadDownloads', []);
        } catch (err) {
          clearTimeout(waiter.timer);
          downloadsQueue.splice(downloadsQueue.indexOf(waiter), 1);
          reject(err instanceof Error ? err : new Error(String(err)));
        }
      }),
  );
}

/**
 * Ids of installed games: the portal games of the library (imported games have ids of their own,
 * below the portal's, and never match a catalogue game). A finished download does not count by
 * itself: the game it brought may have been removed from the library since.
 */
export async function installedGameIds(): Promise<Set<number>> {
  const games = await fetchMyGames().catch(() => [] as unknown[]);
  const ids = new Set<number>();
  for (const g of Array.isArray(games) ? games : []) {
    const game = g as { id?: unknown; type?: unknown };
    if (Number(game?.type) === 1 && Number.isFinite(Number(game.id))) ids.add(Number(game.id));
  }
  return ids;
}
