// The library as the my-games view shows it: the games of the native answer, the platform and
// language choices they give, and the three filters.

import type { SelectOption } from '../components/SelectList';
import { translate } from '../i18n/i18n';
import { textOf } from './records';

export interface LibraryGame {
  id: number;
  name: string;
  icon: string;
  size: unknown;
  emuType: number;
  emuName: string;
  /** 1 downloaded from the portal, 2 imported. */
  type: number;
  lang: number;
}

const num = (v: unknown) => {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
};

/** The games of a library answer; entries without a usable id are left out. */
export function libraryOf(answer: unknown): LibraryGame[] {
  if (!Array.isArray(answer)) return [];
  const out: LibraryGame[] = [];
  for (const raw of answer) {
    if (!raw || typeof raw !== 'object') continue;
    const g = raw as Record<string, unknown>;
    const id = Number(g.id);
    if (!Number.isFinite(id)) continue;
    out.push({
      id,
      name: textOf(g.name),
      icon: textOf(g.icon),
      size: g.size,
      emuType: num(g.emuType),
      emuName: textOf(g.emuName),
      type: num(g.type),
      lang: num(g.lang),
    });
  }
  return out;
}

const sameGame = (a: LibraryGame, b: LibraryGame) =>
  a.id === b.id &&
  a.name === b.name &&
  a.icon === b.icon &&
  a.size === b.size &&
  a.emuType === b.emuType &&
  a.emuName === b.emuName &&
  a.type === b.type &&
  a.lang === b.lang;

/**
 * `next` with every game that did not change taken from `previous`, and `previous` itself when
 * nothing changed at all: a fresh answer redraws only the cards of what changed.
 */
export function keepUnchanged(previous: LibraryGame[] | null, next: LibraryGame[]): LibraryGame[] {
  if (!previous || previous === next) return next;
  const before = new Map(previous.map((g) => [g.id, g]));
  let changed = previous.length !== next.length;
  const out = next.map((g, i) => {
    const old = before.get(g.id);
    if (old && sameGame(old, g)) {
      if (previous[i] !== old) changed = true;
      return old;
    }
    changed = true;
    return g;
  });
  return changed ? out : previous;
}

/** "All", then one choice per platform, named after its last game, sorted by name. */
export function platformOptions(games: LibraryGame[]): SelectOption[] {
  const names = new Map<number, string>();
  for (const g of games) names.set(g.emuType, g.emuName);
  const list = [...names].map(([id, name]) => ({ id: String(id), name }));
  list.sort((a, b) => a.name.localeCompare(b.name));
  return [{ id: '0', name: translate('filterAll') }, ...list];
}

export function languageName(lang: number): string {
  switch (lang) {
    case 0:
      return translate('langUnknown');
    case 1:
      return translate('langSimplifiedChinese');
    case 2:
      return translate('langEnglish');
    case 3:
      return translate('langTraditionalChinese');
    default:
      return translate('langFallback', { id: lang });
  }
}

/** "All", then every language value of the library in ascending order. */
export function languageOptions(games: LibraryGame[]): SelectOption[] {
  const values = [...new Set(games.map((g) => g.lang))].sort((a, b) => a - b);
  return [{ id: 'all', name: translate('filterAll') }, ...values.map((v) => ({ id: String(v), name: languageName(v) }))];
}

export interface LibraryFilters {
  platform: string;
  language: string;
  /** 0 all, 1 downloaded, 2 imported. */
  origin: number;
}

export const noFilters: LibraryFilters = { platform: '0', language: 'all', origin: 0 };

export const filtersActive = (f: LibraryFilters) => f.platform !== '0' || f.language !== 'all' || f.origin !== 0;

export function passes(g: LibraryGame, f: LibraryFilters): boolean {
  return (
    (f.platform === '0' || g.emuType === Number(f.platform)) &&
    (f.language === 'all' || g.lang === Number(f.language)) &&
    (f.origin === 0 || g.type === f.origin)
  );
}
