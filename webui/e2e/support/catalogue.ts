// Portal records for the browser tests of the catalogue, detail and library views.

/** A catalogue game as the bridge sends it (only the fields the views read). */
export function portalGame(id: number, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return {
    gameid: String(id),
    gamename: `Game ${id}`,
    icon: `icon/${id}.png`,
    emulatorshortname: 'PSP',
    categoryshortname: 'ACT',
    size: '512',
    rating: '4.5',
    ...extra,
  };
}

/** Games numbered from `first`, `count` of them. */
export function portalGames(first: number, count: number, extra: Record<string, unknown> = {}) {
  return Array.from({ length: count }, (_, i) => portalGame(first + i, extra));
}

/** A library game as `myGamesLoaded` and `myGameChanges` list it. */
export function libraryGame(id: number, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return { id, name: `Mine ${id}`, icon: `icon/${id}.png`, size: '256', emuType: 129, emuName: 'PSP', type: 1, lang: 1, ...extra };
}

/** A download task as `downloadsLoaded` lists it. */
export function downloadTask(tid: number, status: number, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return { id: tid + 1000, name: `Task ${tid}`, total: 100, downloaded: 50, progress: 50, status, type: 1, tid, reason: '', ...extra };
}

export const json = (value: unknown) => JSON.stringify(value);

/** The stand-in's answers for a library of `games`: the whole list to either question. */
export const libraryAnswers = (games: unknown[]) => ({
  loadMyGames: [['myGamesLoaded', json(games)]],
  loadMyGameChanges: [['myGameChanges', json({ full: true, games, removed: [], revision: 1, since: 0 })]],
});

/**
 * The stand-in's answers once the library the page holds at revision `since` gained or changed
 * `games` and lost the ids `removed`: that change for a copy at `since`, nothing new for a copy
 * that has it already (as the native side answers; the page passes over an answer for another copy).
 */
export const libraryChangeAnswers = (since: number, games: unknown[], removed: number[]) => ({
  loadMyGameChanges: [
    ['myGameChanges', json({ full: false, games, removed, revision: since + 1, since })],
    ['myGameChanges', json({ full: false, games: [], removed: [], revision: since + 1, since: since + 1 })],
  ],
});
