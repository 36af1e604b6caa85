// The update offer as the native side sends it, and which offers the page shows: an offer of a
// version shows once in a run of the program, unless the user asked for it (a forced check, such
// as the settings' "Check now"). The program's start check and the page's own check both offer
// the same version, in either order; the versions shown are kept in sessionStorage, so a reload
// of the page within the run does not offer them again.
import { readStored, writeStored } from '../app/storage';

export interface Offer {
  version: string;
  pubdate: string;
  description: string;
  downloadurl: string;
  /** The check was asked for by the user: the offer shows even when its version was shown. */
  forced: boolean;
}

const text = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

export function parseOffer(json: string): Offer | null {
  let r: unknown;
  try {
    r = JSON.parse(json);
  } catch {
    return null;
  }
  if (!r || typeof r !== 'object' || Array.isArray(r)) return null;
  const o = r as Record<string, unknown>;
  return {
    version: text(o.version),
    pubdate: text(o.pubdate),
    description: text(o.description),
    downloadurl: text(o.downloadurl),
    forced: o.forced === true,
  };
}

const storageKey = 'lm.update.shown';
let memory: string[] | null = null;

function shownVersions(): string[] {
  if (memory) return memory;
  let stored: unknown = null;
  try {
    stored = JSON.parse(readStored('session', storageKey) ?? 'null');
  } catch {
    stored = null;
  }
  memory = Array.isArray(stored) ? stored.filter((v): v is string => typeof v === 'string') : [];
  return memory;
}

/** Whether the offer is to be shown; an offer that is shown is remembered for the rest of the run. */
export function takeOffer(offer: Offer): boolean {
  const shown = shownVersions();
  const seen = shown.includes(offer.version);
  if (seen && !offer.forced) return false;
  if (!seen) {
    memory = [...shown, offer.version];
    writeStored('session', storageKey, JSON.stringify(memory));
  }
  return true;
}
