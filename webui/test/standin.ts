// Installs the stand-in channel (e2e/support/bridge-standin.js) for unit tests of the bridge client
// and loads a fresh copy of the client, whose waits and caches last for one page life.
import { vi } from 'vitest';
import { bridgeTable } from '../src/bridge/contract';
import '../e2e/support/bridge-standin.js';

export interface StandIn {
  calls: Array<{ slot: string; args: unknown[]; sent: unknown[] }>;
  callsOf(slot: string): unknown[][];
  sentOf(slot: string): unknown[][];
  emit(signal: string, ...args: unknown[]): void;
  emitLater(signal: string, ...args: unknown[]): void;
  answer(slot: string, list: unknown[][]): void;
  returns(slot: string, value: unknown): void;
  onCall(slot: string, fn: (args: unknown[]) => void): void;
  setProperty(name: string, value: unknown): void;
  connectionCount(signal: string): number;
  connectionCounts(): Record<string, number>;
  settle(): Promise<void>;
}

type Installer = (table: unknown, options?: Record<string, unknown>) => StandIn;

export async function freshPage(options?: Record<string, unknown> | 'outside') {
  vi.resetModules();
  const g = globalThis as Record<string, unknown>;
  delete g.qt;
  delete g.QWebChannel;
  delete g.__standin;
  const standin = options === 'outside' ? null : (g.installStandInBridge as Installer)(bridgeTable, options);
  const client = await import('../src/bridge/client');
  /** Lets the channel's tasks and the promises they settle run. */
  const flush = async () => {
    for (let i = 0; i < 6; i++) {
      await standin?.settle();
      await Promise.resolve();
      await Promise.resolve();
    }
  };
  return { standin: standin as StandIn, client, flush };
}
