// Page theme: the document's data-theme and class "dark", the start-up that the bridge's `theme`
// and `themeChanged` take over, and the user's own choice handed back through `setTheme`.

import { useEffect, useState } from 'react';
import { fire, getBridge, onSignal } from '../bridge/client';
import { readStored, writeStored } from '../app/storage';

export const themeEvent = 'themechange';
const storageKey = 'theme';

export function currentTheme(): string {
  return document.documentElement.getAttribute('data-theme') ?? 'dark';
}

export function applyPageTheme(theme: string): void {
  const root = document.documentElement;
  root.setAttribute('data-theme', theme);
  root.classList.toggle('dark', theme === 'dark');
  window.dispatchEvent(new CustomEvent(themeEvent, { detail: theme }));
}

export function choosePageTheme(theme: string): void {
  writeStored('local', storageKey, theme);
  applyPageTheme(theme);
  fire('setTheme', theme);
}

export function togglePageTheme(): void {
  choosePageTheme(currentTheme() === 'dark' ? 'light' : 'dark');
}

export function startTheme(): void {
  const param = new URLSearchParams(window.location.search).get('theme');
  applyPageTheme(param ?? readStored('local', storageKey) ?? 'dark');
  getBridge().then(
    (bridge) => {
      const native = bridge.theme;
      if (param === null && (native === 'light' || native === 'dark')) {
        applyPageTheme(native);
        writeStored('local', storageKey, native);
      }
      onSignal('themeChanged', (theme) => applyPageTheme(theme));
    },
    () => undefined,
  );
}

/** Re-renders the calling component on every theme change; returns the current theme. */
export function useTheme(): string {
  const [theme, setTheme] = useState(currentTheme);
  useEffect(() => {
    const onChange = () => setTheme(currentTheme());
    window.addEventListener(themeEvent, onChange);
    onChange();
    return () => window.removeEventListener(themeEvent, onChange);
  }, []);
  return theme;
}
