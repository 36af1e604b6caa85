// React hooks over the bridge client: a view connects what it needs when it mounts and lets go of
// it when it unmounts; answers that arrive after that are dropped.

import { useEffect, useRef, useState } from 'react';
import type { SignalArgs, SignalName } from './contract';
import { connectedBridge, getBridge, installedGameIds, onSignal } from './client';

/** Listens to a bridge signal while the component is mounted; the latest `handler` is called. */
export function useSignal<N extends SignalName>(name: N, handler: (...args: SignalArgs<N>) => void): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => onSignal(name, ((...args: SignalArgs<N>) => latest.current(...args)) as never), [name]);
}

/** The ids of installed games, computed on mount and again on every `downloadsChanged`. */
export function useInstalledGameIds(): Set<number> {
  const [ids, setIds] = useState<Set<number>>(() => new Set());
  useEffect(() => {
    let live = true;
    let round = 0;
    const refresh = () => {
      const mine = ++round;
      installedGameIds().then(
        (next) => live && mine === round && setIds(next),
        () => undefined,
      );
    };
    refresh();
    const off = onSignal('downloadsChanged', refresh);
    return () => {
      live = false;
      off();
    };
  }, []);
  return ids;
}

/** The bridge's image host, read when the component mounts ("" until the bridge is there). */
export function useImageBase(): string {
  const [base, setBase] = useState(() => connectedBridge()?.imageBaseUrl ?? '');
  useEffect(() => {
    let live = true;
    getBridge().then(
      (b) => live && setBase(typeof b.imageBaseUrl === 'string' ? b.imageBaseUrl : ''),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return base;
}
