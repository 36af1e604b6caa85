// Page language: the current language, translate, and the start-up that the bridge's `lang` ends.

import { useEffect, useState } from 'react';
import { getBridge } from '../bridge/client';
import { readStored, writeStored } from '../app/storage';
import { textTables, type TextKey } from './texts';

export type Lang = 'zh' | 'en';
export type TextParams = Record<string, string | number>;
type Tables = Record<Lang, Partial<Record<string, string>>>;

export const langEvent = 'lm-langchange';
const storageKey = 'lm-lang';

let current: Lang = 'zh';

export function currentLanguage(): Lang {
  return current;
}

/**
 * Lookup in the language's table, else the Chinese one, else the key; then every {name} filled.
 * A count of 1 takes the key's singular form ("<key>One") where the table has one.
 */
export function translateWith(tables: Tables, lang: Lang, key: string, params?: TextParams): string {
  const singular = params?.count === 1 ? tables[lang][`${key}One`] : undefined;
  let text = singular ?? tables[lang][key] ?? tables.zh[key] ?? key;
  if (params) {
    for (const [name, value] of Object.entries(params)) text = text.split(`{${name}}`).join(String(value));
  }
  return text;
}

export function translate(key: TextKey, params?: TextParams): string {
  return translateWith(textTables, current, key, params);
}

/** The blank between two phrases of one line: English writes it, Chinese does not. */
export function phraseGap(): string {
  return current === 'en' ? ' ' : '';
}

export function setLanguage(lang: Lang): void {
  current = lang;
  document.documentElement.lang = lang === 'zh' ? 'zh-CN' : 'en';
  document.title = translate('appName');
  writeStored('local', storageKey, lang);
  window.dispatchEvent(new CustomEvent(langEvent, { detail: lang }));
}

const asLang = (v: string | null): Lang | null => (v === 'en' || v === 'zh' ? v : null);

/** The address parameter, else the stored choice, else Chinese; the bridge's value wins once connected. */
export function startLanguage(): void {
  const param = asLang(new URLSearchParams(window.location.search).get('lang'));
  setLanguage(param ?? asLang(readStored('local', storageKey)) ?? 'zh');
  getBridge().then(
    (bridge) => setLanguage(Number(bridge.lang) === 2 ? 'en' : 'zh'),
    () => undefined,
  );
}

/** Re-renders the calling component on every language change; returns the current language. */
export function useLanguage(): Lang {
  const [lang, setLang] = useState(current);
  useEffect(() => {
    const onChange = () => setLang(current);
    window.addEventListener(langEvent, onChange);
    onChange();
    return () => window.removeEventListener(langEvent, onChange);
  }, []);
  return lang;
}
