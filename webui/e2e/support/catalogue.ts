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

/** A library game as `myGamesLoaded` lists it. */
export function libraryGame(id: number, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return { id, name: `Mine ${id}`, icon: `icon/${id}.png`, size: '256', emuType: 129, emuName: 'PSP', type: 1, lang: 1, ...extra };
}

/** A download task as `downloadsLoaded` lists it. */
export function downloadTask(tid: number, status: number, extra: Record<string, unknown> = {}): Record<string, unknown> {
  return { id: tid + 1000, name: `Task ${tid}`, total: 100, downloaded: 50, progress: 50, status, type: 1, tid, reason: '', ...extra };
}

export const json = (value: unknown) => JSON.stringify(value);
