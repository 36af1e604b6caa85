// The gamepad state as the native side reports it (one XInput pad), and what the view makes of it.

import { objectOf } from '../records';

export const padButtons = ['a', 'b', 'x', 'y', 'lb', 'rb', 'back', 'start', 'ls', 'rs', 'up', 'down', 'left', 'right'] as const;
export type PadButton = (typeof padButtons)[number];

export interface PadState {
  pads: number[];
  connected: boolean;
  index: number;
  buttons: Record<PadButton, boolean>;
  lx: number;
  ly: number;
  rx: number;
  ry: number;
  /** Trigger travel 0..255: the raw value, else the 0..1 value times 255. */
  ltRaw: number;
  rtRaw: number;
}

const finite = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) ? v : null);

function triggerRaw(raw: unknown, unit: unknown): number {
  const r = finite(raw);
  const value = r !== null ? r : finite(unit) !== null ? Math.round((unit as number) * 255) : 0;
  return Math.max(0, Math.min(255, Math.round(value)));
}

export const noPad: PadState = {
  pads: [],
  connected: false,
  index: -1,
  buttons: Object.fromEntries(padButtons.map((b) => [b, false])) as Record<PadButton, boolean>,
  lx: 0,
  ly: 0,
  rx: 0,
  ry: 0,
  ltRaw: 0,
  rtRaw: 0,
};

/** A `gamepadState` text as a state; null when it does not parse as an object. */
export function parsePadState(json: string): PadState | null {
  const s = objectOf(json);
  if (!s) return null;
  const index = finite(s.index);
  return {
    pads: Array.isArray(s.pads) ? s.pads.filter((p): p is number => Number.isInteger(p)) : [],
    connected: s.connected === true,
    index: index !== null && Number.isInteger(index) ? index : -1,
    buttons: Object.fromEntries(padButtons.map((b) => [b, s[b] === true])) as Record<PadButton, boolean>,
    lx: finite(s.lx) ?? 0,
    ly: finite(s.ly) ?? 0,
    rx: finite(s.rx) ?? 0,
    ry: finite(s.ry) ?? 0,
    ltRaw: triggerRaw(s.ltRaw, s.lt),
    rtRaw: triggerRaw(s.rtRaw, s.rt),
  };
}

/**
 * Triggers read against the greatest travel seen so far, so a pad whose triggers stop short of
 * 255 still reaches 100 %. The calibration never goes below the XInput trigger threshold, so a
 * trigger that rests a few units above 0 does not read as fully pressed.
 */
export const triggerFloor = 30;

export function triggerValue(raw: number, greatest: number): number {
  return Math.min(1, raw / Math.max(triggerFloor, greatest, 1));
}

/** The slots offered as buttons: the connected pads, else the one reported, else none. */
export function padSlots(state: PadState): number[] {
  if (state.pads.length > 0) return state.pads;
  if (state.connected && state.index >= 0) return [state.index];
  return [];
}

export const stickDeadZone = 0.08;
export const stickTravel = 13;

export const clampUnit = (v: number) => Math.max(-1, Math.min(1, v));

export function stickActive(x: number, y: number, pressed: boolean): boolean {
  return pressed || Math.hypot(clampUnit(x), clampUnit(y)) > stickDeadZone;
}
