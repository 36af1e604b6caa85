// The update offer as the native side sends it, and which offers the page shows: an offer of a
// version shows once in a run of the program, unless the user asked for it (a forced check, such
// as the settings' "Check now"). The program's start check and the page's own check both offer
// the same version, in either order; the versions shown are kept in sessionStorage, so a reload
// of the page within the run does not offer them again.
import { readStored, writeStored } from '../app/storage';
import { objectOf, textOf } from '../views/records';

export interface Offer {
  version: string;
  pubdate: string;
  description: string;
  downloadurl: string;
  /** The check was asked for by the user: the offer shows even when its version was shown. */
  forced: boolean;
}

export function parseOffer(json: string): Offer | null {
  const o = objectOf(json);
  if (!o) return null;
  return {
    version: textOf(o.version),
    pubdate: textOf(o.pubdate),
    description: textOf(o.description),
    downloadurl: textOf(o.downloadurl),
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
