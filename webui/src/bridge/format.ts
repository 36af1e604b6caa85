// Turning bridge data into display: picture addresses, sizes, and safe CSS picture values.

/** Image host used while the bridge has not given one (the same deployment value as the native side's). */
export const builtInImageBase: string = __LM_IMAGE_BASE__;

const absoluteHttp = /^https?:\/\//i;

/** The address of a picture named by the portal; "" when there is no picture to show. */
export function resolveImageUrl(base: string | null | undefined, path: string | null | undefined): string {
  if (typeof path !== 'string' || path === '' || path.startsWith(':/')) return '';
  if (absoluteHttp.test(path)) return path;
  const root = (base ? base : builtInImageBase).replace(/\/+$/, '');
  return `${root}/${path.replace(/^\/+/, '')}`;
}

/** x rounded to one decimal place, written in its shortest form (12, 12.3). */
export function oneDecimal(x: number): string {
  return String(Math.round(x * 10) / 10);
}

/** A size in megabytes (a number, or a text whose leading number counts: "512MB" is 512). */
export function formatMegabytes(value: unknown): string {
  const mb = typeof value === 'number' ? value : typeof value === 'string' ? parseFloat(value) : NaN;
  if (!Number.isFinite(mb) || mb <= 0) return '—';
  if (mb < 1) return `${Math.max(1, Math.round(mb * 1024))} KB`;
  if (mb >= 1024) return `${oneDecimal(mb / 1024)} GB`;
  return `${oneDecimal(mb)} MB`;
}

const byteUnits = ['B', 'KB', 'MB', 'GB', 'TB'];

/** A size in bytes, stepped up through KB, MB, GB and TB. */
export function formatBytes(value: unknown): string {
  let n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  if (!Number.isFinite(n) || n <= 0) return '0 B';
  let unit = 0;
  while (n >= 1024 && unit < byteUnits.length - 1) {
    n /= 1024;
    unit++;
  }
  return `${oneDecimal(n)} ${byteUnits[unit]}`;
}

/**
 * A picture address as a CSS url() value: always quoted, with quotes, backslashes and line
 * breaks escaped, so an address from the portal cannot end the value or add declarations.
 */
export function cssUrl(address: string): string {
  if (!address) return 'none';
  const escaped = address.replace(/["\\\n\r\f]/g, (c) => `\\${c.charCodeAt(0).toString(16)} `);
  return `url("${escaped}")`;
}

/** True for an address that may be handed to the system's browser: http or https only. */
export function isWebAddress(url: unknown): url is string {
  if (typeof url !== 'string') return false;
  try {
    const u = new URL(url);
    return u.protocol === 'http:' || u.protocol === 'https:';
  } catch {
    return false;
  }
}
