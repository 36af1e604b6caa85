import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { freshPage } from './standin';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

/** A library answer that sends the whole list. */
const full = (revision: number, games: unknown[], since = 0) => JSON.stringify({ full: true, games, removed: [], revision, since });
/** A library answer with what changed since `since`. */
const changes = (since: number, revision: number, games: unknown[], removed: number[] = []) =>
  JSON.stringify({ full: false, games, removed, revision, since });

/** Settles a promise into a record, so a test can look at it before and after time passes. */
function track<T>(p: Promise<T>) {
  const state: { done: boolean; value?: T; error?: string } = { done: false };
  p.then(
    (value) => Object.assign(state, { done: true, value }),
    (e: Error) => Object.assign(state, { done: true, error: e.message }),
  );
  return state;
}

describe('waiting for the bridge', () => {
  it('rejects outside the program, finally', async () => {
    const { client } = await freshPage('outside');
    await expect(client.getBridge()).rejects.toThrow('not running inside Qt WebEngine');
    await expect(client.fetchSettings()).rejects.toThrow('not running inside Qt WebEngine');
    const missing = await client.fetchMyGames().catch((e) => e);
    expect(client.isBridgeMissing(missing)).toBe(true);
    // A channel that appears later changes nothing: the outcome is final for the page's life.
    const install = (globalThis as Record<string, unknown>).installStandInBridge as (t: unknown) => unknown;
    install((await import('../src/bridge/contract')).bridgeTable);
    await expect(client.getBridge()).rejects.toThrow('not running inside Qt WebEngine');
    expect(client.connectedBridge()).toBeNull();
  });

  it('rejects when the channel holds no "bridge"', async () => {
    const { client, flush } = await freshPage({ registered: false });
    const p = client.getBridge();
    await flush();
    await expect(p).rejects.toThrow('bridge object not registered');
  });

  it('gives the object and its synchronous reference', async () => {
    const { client, flush } = await freshPage({ properties: { lang: 2 } });
    expect(client.connectedBridge()).toBeNull();
    const p = client.getBridge();
    await flush();
    const bridge = await p;
    expect(bridge.lang).toBe(2);
    expect(client.connectedBridge()).toBe(bridge);
  });
});

describe('pairing a request with its answer', () => {
  it('completes two overlapping requests with the first answer; the second answer finds no listener', async () => {
    const { client, standin, flush } = await freshPage();
    const a = track(client.fetchSettings());
    const b = track(client.fetchSettings());
    await flush();
    expect(standin.callsOf('loadSettings')).toHaveLength(2);
    standin.emit('settingsLoaded', '{"appVersion":"1.1.3"}');
    await flush();
    expect(a).toEqual({ done: true, value: { appVersion: '1.1.3' } });
    expect(b).toEqual({ done: true, value: { appVersion: '1.1.3' } });
    expect(standin.connectionCount('settingsLoaded')).toBe(0);
    standin.emit('settingsLoaded', '{}');
  });

  it('times out, disconnects, and ignores a late answer', async () => {
    const { client, standin, flush } = await freshPage();
    const r = track(client.fetchMyGames());
    await flush();
    await vi.advanceTimersByTimeAsync(14999);
    expect(r.done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(r).toEqual({ done: true, error: 'timeout' });
    expect(standin.connectionCount('myGameChanges')).toBe(0);
    standin.emit('myGameChanges', full(1, []));
    expect(client.knownMyGames()).toBeNull();
  });

  it.each([
    ['fetchFilters', 'classifyFiltersLoaded', 15000],
    ['fetchSettings', 'settingsLoaded', 10000],
    ['fetchEmulators', 'emulatorsLoaded', 10000],
    ['fetchModules', 'modulesLoaded', 10000],
    ['fetchContact', 'contactUsLoaded', 15000],
  ] as const)('%s waits %i ms', async (fn, signal, ms) => {
    const { client, standin, flush } = await freshPage();
    const r = track((client[fn] as () => Promise<unknown>)());
    await flush();
    expect(standin.connectionCount(signal)).toBe(1);
    await vi.advanceTimersByTimeAsync(ms - 1);
    expect(r.done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(r.error).toBe('timeout');
  });

  it('rejects an answer that does not parse', async () => {
    const { client, standin, flush } = await freshPage();
    const r = track(client.fetchEmulators());
    await flush();
    standin.emit('emulatorsLoaded', '{not json');
    await flush();
    expect(r.done && r.error).toBeTruthy();
    expect(standin.connectionCount('emulatorsLoaded')).toBe(0);
  });

  it('passes feedback answers through and caches the filters after one success', async () => {
    const { client, standin, flush } = await freshPage();
    const fb = track(client.sendFeedback('desc', 'me'));
    const filters = track(client.fetchFilters());
    await flush();
    expect(standin.callsOf('submitFeedback')).toEqual([['desc', 'me']]);
    standin.emit('feedbackResult', true, 'thanks');
    standin.emit('classifyFiltersLoaded', '[{"id":"1"}]', '[]', '[{"id":"0"}]');
    await flush();
    expect(fb.value).toEqual({ ok: true, message: 'thanks' });
    expect(filters.value).toEqual({ categories: [{ id: '1' }], languages: [], emulators: [{ id: '0' }] });
    await expect(client.fetchFilters()).resolves.toBe(filters.value);
    expect(standin.callsOf('loadClassifyFilters')).toHaveLength(1);
  });
});

describe('featured answer', () => {
  it('ends on any failed signal, asks again next time, and is cached after a success', async () => {
    const { client, standin, flush } = await freshPage();
    const first = track(client.fetchFeatured());
    await flush();
    standin.emit('failed', 'Already in download list');
    await flush();
    expect(first).toEqual({ done: true, error: 'Already in download list' });
    expect(standin.connectionCount('featuredLoaded') + standin.connectionCount('failed')).toBe(0);

    const second = track(client.fetchFeatured());
    await flush();
    await vi.advanceTimersByTimeAsync(600000);
    expect(second.done).toBe(false);
    standin.emit('featuredLoaded', '{"game_list_hot":[]}', '{"data":[]}');
    await flush();
    expect(second.value).toEqual({ featured: { game_list_hot: [] }, carousel: { data: [] } });
    await expect(client.fetchFeatured()).resolves.toBe(second.value);
    expect(standin.callsOf('loadFeatured')).toHaveLength(2);
  });
});

describe('game information', () => {
  it('waits for the answer of the requested game only', async () => {
    const { client, standin, flush } = await freshPage();
    const r = track(client.fetchGameInfo(42));
    await flush();
    expect(standin.callsOf('loadGameInfo')).toEqual([[42]]);
    standin.emit('gameInfoLoaded', '{"gameid":7,"gamename":"other"}');
    standin.emit('gameInfoLoaded', 'not json');
    standin.emit('gameInfoLoaded', 'null');
    await flush();
    expect(r.done).toBe(false);
    standin.emit('gameInfoLoaded', '{"gameid":"42","gamename":"mine"}');
    await flush();
    expect(r.value).toEqual({ gameid: '42', gamename: 'mine' });
  });
});

describe('download list', () => {
  it('answers first in, first out', async () => {
    const { client, standin, flush } = await freshPage();
    const a = track(client.fetchDownloads());
    const b = track(client.fetchDownloads());
    await flush();
    standin.emit('downloadsLoaded', '[{"id":1}]');
    standin.emit('downloadsLoaded', '[{"id":2}]');
    standin.emit('downloadsLoaded', '[{"id":3}]');
    await flush();
    expect(a.value).toEqual([{ id: 1 }]);
    expect(b.value).toEqual([{ id: 2 }]);
  });

  it('gives the first answer to the second request when the first timed out', async () => {
    const { client, standin, flush } = await freshPage();
    const a = track(client.fetchDownloads());
    await flush();
    await vi.advanceTimersByTimeAsync(6000);
    const b = track(client.fetchDownloads());
    await flush();
    await vi.advanceTimersByTimeAsync(4000);
    expect(a.error).toBe('timeout');
    standin.emit('downloadsLoaded', '[{"id":9}]');
    await flush();
    expect(b.value).toEqual([{ id: 9 }]);
  });

  it('rejects only the oldest request for an answer that does not parse', async () => {
    const { client, standin, flush } = await freshPage();
    const a = track(client.fetchDownloads());
    const b = track(client.fetchDownloads());
    await flush();
    standin.emit('downloadsLoaded', '[oops');
    await flush();
    expect(a.error).toBe('bad downloads json');
    expect(b.done).toBe(false);
    // One permanent listener, however many requests.
    expect(standin.connectionCount('downloadsLoaded')).toBe(1);
  });
});

describe('catalogue search', () => {
  it('keeps one search in flight; the newest waiting query is sent when it settles', async () => {
    const { client, standin, flush } = await freshPage();
    const a = track(client.fetchSearch(1, 30, '0', '0', 2, '0', 'a'));
    const b = track(client.fetchSearch(1, 30, '0', '0', 2, '0', 'b'));
    const c = track(client.fetchSearch(1, 30, '0', '0', 2, '0', 'c'));
    await flush();
    expect(standin.callsOf('classifySearch').map((args) => args[6])).toEqual(['a']);
    expect(b.error).toBe('superseded');

    standin.emit('classifyLoaded', '[{"gameid":1}]', 1);
    await flush();
    expect(a.value).toEqual({ games: [{ gameid: 1 }], total: 1 });
    expect(standin.callsOf('classifySearch').map((args) => args[6])).toEqual(['a', 'c']);

    standin.emit('classifyLoaded', '[{"gameid":3}]', 5);
    await flush();
    expect(c.value).toEqual({ games: [{ gameid: 3 }], total: 5 });
  });

  it('sends the waiting query after the outstanding one times out', async () => {
    const { client, standin, flush } = await freshPage();
    const a = track(client.fetchSearch(1, 12, '0', '0', 2, '0', ''));
    const b = track(client.fetchSearch(2, 12, '0', '0', 2, '0', ''));
    await flush();
    await vi.advanceTimersByTimeAsync(20000);
    await flush();
    expect(a.error).toBe('timeout');
    expect(standin.callsOf('classifySearch')).toEqual([
      [1, 12, '0', '0', 2, '0', ''],
      [2, 12, '0', '0', 2, '0', ''],
    ]);
    standin.emit('classifyLoaded', '[]', 0);
    await flush();
    expect(b.value).toEqual({ games: [], total: 0 });
  });
});

describe('the library copy', () => {
  it('asks for what changed since its revision and applies it in the native order', async () => {
    const { client, standin, flush } = await freshPage();
    const first = track(client.fetchMyGames());
    await flush();
    standin.emit('myGameChanges', full(4, [{ id: 1, name: 'a' }, { id: 5, name: 'b' }, { id: 9, name: 'c' }]));
    await flush();
    expect(first.value).toEqual([{ id: 1, name: 'a' }, { id: 5, name: 'b' }, { id: 9, name: 'c' }]);

    // Unchanged: the same list.
    const same = track(client.fetchMyGames());
    await flush();
    standin.emit('myGameChanges', changes(4, 4, []));
    await flush();
    expect(same.value).toBe(first.value);

    // 5 renamed, 9 gone, 3 new (between 1 and 5, by id).
    const next = track(client.fetchMyGames());
    await flush();
    standin.emit('myGameChanges', changes(4, 5, [{ id: 3, name: 'new' }, { id: 5, name: 'B' }], [9]));
    await flush();
    expect(next.value).toEqual([{ id: 1, name: 'a' }, { id: 3, name: 'new' }, { id: 5, name: 'B' }]);
    expect(standin.callsOf('loadMyGameChanges')).toEqual([[0], [4], [4]]);
    expect(client.knownMyGames()).toBe(next.value);
  });

  it('passes over an answer for another copy, and asks once at a time', async () => {
    const { client, standin, flush } = await freshPage();
    const a = track(client.fetchMyGames());
    const b = track(client.fetchMyGames());
    const c = track(client.fetchMyGames());
    await flush();
    expect(standin.callsOf('loadMyGameChanges')).toEqual([[0]]);
    standin.emit('myGameChanges', changes(7, 8, [{ id: 2 }])); // a late answer for another copy
    await flush();
    expect(a.done).toBe(false);
    standin.emit('myGameChanges', full(2, [{ id: 1 }]));
    await flush();
    expect(a.value).toEqual([{ id: 1 }]);
    // The callers that came meanwhile share the next question, asked from the new revision.
    expect(standin.callsOf('loadMyGameChanges')).toEqual([[0], [2]]);
    standin.emit('myGameChanges', changes(2, 3, [{ id: 4 }]));
    await flush();
    expect(b.value).toEqual([{ id: 1 }, { id: 4 }]);
    expect(c.value).toBe(b.value);
  });

  it('asks for the whole list after the page changed its copy itself', async () => {
    const { client, standin, flush } = await freshPage();
    const a = track(client.fetchMyGames());
    await flush();
    standin.emit('myGameChanges', full(3, [{ id: 1 }, { id: 2 }]));
    await flush();
    const b = track(client.fetchMyGames());
    await flush();
    client.keepMyGames([{ id: 1 }]); // a removal while the question is out
    standin.emit('myGameChanges', changes(3, 4, [{ id: 6 }]));
    await flush();
    expect(b.value).toEqual([{ id: 1 }]);
    track(client.fetchMyGames());
    await flush();
    expect(standin.callsOf('loadMyGameChanges')).toEqual([[0], [3], [0]]);
    expect(a.value).toEqual([{ id: 1 }, { id: 2 }]);
  });
});

describe('installed games', () => {
  it('counts the portal games of the library, by number, and no finished download by itself', async () => {
    const { client, standin, flush } = await freshPage();
    const r = track(client.installedGameIds());
    await flush();
    standin.emit(
      'myGameChanges',
      full(1, [
        { id: 1000001, type: 1 },
        { id: '1000002', type: '1' },
        { id: 7, type: 2 },
      ]),
    );
    // A game downloaded and then removed from the library: its finished task stays in the list.
    standin.emit('downloadsLoaded', JSON.stringify([{ tid: '1000003', status: 7, type: 1 }]));
    await flush();
    expect([...(r.value ?? [])].sort()).toEqual([1000001, 1000002]);
  });

  it('counts a failed library list as empty', async () => {
    const { client, flush } = await freshPage();
    const r = track(client.installedGameIds());
    await flush();
    await vi.advanceTimersByTimeAsync(15000);
    await flush();
    expect([...(r.value ?? [])]).toEqual([]);
  });
});

describe('signal listeners', () => {
  it('a listener that leaves during a delivery does not make the next one miss it', async () => {
    const { client, standin, flush } = await freshPage();
    await flush();
    await client.getBridge();
    const seen: string[] = [];
    const offA = client.onSignal('navigate', (r) => {
      seen.push(`a:${r}`);
      offA();
    });
    client.onSignal('navigate', (r) => seen.push(`b:${r}`));
    expect(standin.connectionCount('navigate')).toBe(1);
    standin.emit('navigate', 'mygame');
    expect(seen).toEqual(['a:mygame', 'b:mygame']);
  });

  it('connects only while someone listens, and a listener removed before the bridge came never connects', async () => {
    const { client, standin, flush } = await freshPage();
    const early = client.onSignal('failed', () => undefined);
    early();
    await flush();
    expect(standin.connectionCount('failed')).toBe(0);
    const off = client.onSignal('failed', () => undefined);
    expect(standin.connectionCount('failed')).toBe(1);
    off();
    off();
    expect(standin.connectionCount('failed')).toBe(0);
  });

  it('fire-and-forget calls and slot results go over the wire with native types', async () => {
    const { client, standin, flush } = await freshPage({ returns: { isMaximized: true } });
    client.fire('launchGame', NaN);
    client.fire('removeMyGames', [1, 2]);
    const max = track(client.callForResult('isMaximized'));
    await flush();
    expect(standin.callsOf('launchGame')).toEqual([[0]]);
    expect(standin.callsOf('removeMyGames')).toEqual([[[1, 2]]]);
    expect(max.value).toBe(true);
    expect(client.openExternal('javascript:alert(1)')).toBe(false);
    expect(client.openExternal('https://example.test/help')).toBe(true);
    await flush();
    expect(standin.callsOf('openUrl')).toEqual([['https://example.test/help']]);
  });
});
