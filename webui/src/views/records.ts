// Reading the portal's game records as the views show them. Every field may be missing or of
// another type than expected; nothing here throws.

export type GameRecord = Record<string, unknown>;

/** A text field, or "" when it is missing or not text (numbers are written as text). */
export function textOf(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

/** The object a JSON text holds (a bridge answer or signal); null when it is not an object. */
export function objectOf(json: string): GameRecord | null {
  let value: unknown;
  try {
    value = JSON.parse(json);
  } catch {
    return null;
  }
  return value !== null && typeof value === 'object' && !Array.isArray(value) ? (value as GameRecord) : null;
}

/** The records of a list value; anything that is not an object is left out. */
export function recordsOf(value: unknown): GameRecord[] {
  if (!Array.isArray(value)) return [];
  return value.filter((v): v is GameRecord => v !== null && typeof v === 'object' && !Array.isArray(v));
}

/** A game's id as text ("" when it has none). */
export function gameIdOf(game: GameRecord): string {
  return textOf(game.gameid);
}

/** A rating to one decimal place ("4.5", "4.0"); a text that is no number as it stands; "" when empty. */
export function ratingText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string' && value.trim() === '') return '';
  const n = Number(value);
  if (Number.isFinite(n)) return n.toFixed(1);
  return textOf(value);
}

/** A rating as a number (0 when it is missing or no number). */
export function ratingValue(value: unknown): number {
  if (value === null || value === undefined || (typeof value === 'string' && value.trim() === '')) return 0;
  const n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

/** "category · size", the line under a card's name. */
export function categoryLine(category: string, size: string): string {
  return category ? `${category} · ${size}` : size;
}
