// The settings view's copy of the program's settings, and the emulator and component lists it shows.

export interface PageSettings {
  startup: boolean;
  isTray: boolean;
  checkUpdate: boolean;
  /** Language of the next start: 0 follow the system, 1 simplified Chinese, 2 English, 3 traditional Chinese. */
  nextLang: number;
  romPath: string;
  /** "" when unknown: the page never makes a version up. */
  appVersion: string;
}

/** What the view shows when the settings cannot be read: no folder and no version rather than made-up ones. */
export const builtInSettings: PageSettings = {
  startup: false,
  isTray: true,
  checkUpdate: true,
  nextLang: 0,
  romPath: '',
  appVersion: '',
};

export type BoolSettingKey = 'startup' | 'isTray' | 'checkUpdate';

const bool = (v: unknown, fallback: boolean) => (typeof v === 'boolean' ? v : fallback);
const str = (v: unknown) => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

export function toPageSettings(answer: unknown): PageSettings {
  const r = answer && typeof answer === 'object' ? (answer as Record<string, unknown>) : {};
  const lang = Number(r.nextLang);
  return {
    startup: bool(r.startup, builtInSettings.startup),
    isTray: bool(r.isTray, builtInSettings.isTray),
    checkUpdate: bool(r.checkUpdate, builtInSettings.checkUpdate),
    nextLang: r.nextLang === undefined || r.nextLang === null || !Number.isInteger(lang) ? 0 : lang,
    romPath: str(r.romPath),
    appVersion: str(r.appVersion),
  };
}

/** The version as shown: "—" when it is not known. */
export function shownVersion(settings: PageSettings | null): string {
  return settings && settings.appVersion !== '' ? settings.appVersion : '—';
}

export interface EmulatorRow {
  id: number;
  emuType: number;
  name: string;
  version: string;
  installed: boolean;
}

export interface ModuleRow {
  id: number;
  name: string;
  desc: string;
  installed: boolean;
}

const objects = (list: unknown): Record<string, unknown>[] =>
  Array.isArray(list) ? list.filter((x): x is Record<string, unknown> => !!x && typeof x === 'object') : [];
const num = (v: unknown) => (Number.isFinite(Number(v)) && v !== null && v !== '' ? Number(v) : NaN);

/** The emulators of an `emulatorsLoaded` list; rows without a platform id are left out (it is their key). */
export function toEmulatorRows(list: unknown): EmulatorRow[] {
  return objects(list)
    .map((r) => ({ id: num(r.id), emuType: num(r.emuType), name: str(r.name), version: str(r.version), installed: r.installed === true }))
    .filter((r) => Number.isFinite(r.emuType));
}

export function toModuleRows(list: unknown): ModuleRow[] {
  return objects(list)
    .map((r) => ({ id: num(r.id), name: str(r.name), desc: str(r.desc), installed: r.installed === true }))
    .filter((r) => Number.isFinite(r.id));
}
