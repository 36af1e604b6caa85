import { describe, expect, it } from 'vitest';
import { eventually, openPage, settle, type OpenOptions, type PageUnderTest } from './support/harness';

interface Shown {
  lang: string;
  theme: string | null;
  dark: boolean;
  title: string;
  storedLang: string | null;
  storedTheme: string | null;
}

const state = (p: PageUnderTest) =>
  p.page.evaluate<Shown>(() => {
    const stored = (k: string) => {
      try {
        return localStorage.getItem(k);
      } catch {
        return null;
      }
    };
    return {
      lang: document.documentElement.lang,
      theme: document.documentElement.getAttribute('data-theme'),
      dark: document.documentElement.classList.contains('dark'),
      title: document.title,
      storedLang: stored('lm-lang'),
      storedTheme: stored('theme'),
    };
  });

const zh = { lang: 'zh-CN', title: '露莫模拟器' };
const en = { lang: 'en', title: 'Lumora Emulator' };
const dark = { theme: 'dark', dark: true };
const light = { theme: 'light', dark: false };

// Each row: how the page is opened (the channel held back until "after"), what it shows before
// the bridge connects, and what it shows once it has.
const matrix: Array<[string, OpenOptions, Partial<Shown>, Partial<Shown>]> = [
  ['address "en", native Chinese', { query: '?lang=en', bridge: { hold: true, properties: { lang: 1 } } }, en, { ...zh, storedLang: 'zh' }],
  ['address "zh", native English', { query: '?lang=zh', bridge: { hold: true, properties: { lang: 2 } } }, zh, { ...en, storedLang: 'en' }],
  ['stored "en", native 0', { localStorage: { 'lm-lang': 'en' }, bridge: { hold: true, properties: { lang: 0 } } }, en, zh],
  ['stored "fr" is not a language', { localStorage: { 'lm-lang': 'fr' }, bridge: { hold: true } }, zh, zh],
  ['address "en" without a bridge', { query: '?lang=en', bridge: 'none' }, en, { ...en, storedLang: 'en' }],
  ['nothing at all without a bridge', { bridge: 'none' }, { ...zh, ...dark }, { ...zh, ...dark }],
  [
    'address "light", native dark',
    { query: '?theme=light', bridge: { hold: true, properties: { theme: 'dark' } } },
    light,
    { ...light, storedTheme: null },
  ],
  [
    'stored light, native dark',
    { localStorage: { theme: 'light' }, bridge: { hold: true, properties: { theme: 'dark' } } },
    light,
    { ...dark, storedTheme: 'dark' },
  ],
  ['nothing stored, native light', { bridge: { hold: true, properties: { theme: 'light' } } }, dark, { ...light, storedTheme: 'light' }],
  ['stored light without a bridge', { localStorage: { theme: 'light' }, bridge: 'none' }, light, light],
  ['address "en" and "light" with storage refused', { query: '?lang=en&theme=light', refuseStorage: true, bridge: { hold: true, properties: { lang: 1 } } }, { ...en, ...light }, { ...zh, ...light }],
];

describe('language and theme at start-up', () => {
  it.each(matrix)('%s', async (_name, options, before, after) => {
    const p = await openPage(options);
    expect(await state(p)).toMatchObject(before);
    if (options.bridge !== 'none') {
      await p.standin('connect');
      await settle(p);
    }
    await eventually(async () => {
      const now = await state(p);
      return Object.fromEntries(Object.keys(after).map((k) => [k, now[k as keyof Shown]]));
    }, after);
  });

  it('texts of the frame follow the language', async () => {
    const p = await openPage({ query: '?lang=en', bridge: { hold: true, properties: { lang: 1 } } });
    await eventually(() => p.page.locator('.nav-item[data-route=mygame]').textContent(), 'My Games');
    await p.standin('connect');
    await eventually(() => p.page.locator('.nav-item[data-route=mygame]').textContent(), '我的游戏');
  });

  it('an address theme ignores the native property but follows a later change, without storing it', async () => {
    const p = await openPage({ query: '?theme=light', bridge: { properties: { theme: 'dark' } } });
    await settle(p);
    await p.standin('setProperty', 'theme', 'dark');
    await eventually(() => state(p).then((s) => s.theme), 'dark');
    expect((await state(p)).storedTheme).toBeNull();
  });

  it('the title bar toggle chooses light, tells the native side, and the next load starts light before the bridge answers', async () => {
    const p = await openPage({ bridge: { properties: { theme: 'dark' } } });
    await settle(p);
    const toggle = p.page.locator('.theme-toggle');
    expect(await toggle.getAttribute('title')).toBe('切换到浅色模式');
    await toggle.click();
    await eventually(() => state(p).then((s) => [s.theme, s.dark, s.storedTheme]), ['light', false, 'light']);
    await settle(p);
    expect(await p.callsOf('setTheme')).toEqual([['light']]);
    expect(await toggle.getAttribute('title')).toBe('切换到深色模式');

    const again = await openPage({ context: p.context, bridge: { hold: true, properties: { theme: 'dark' } } });
    expect(await state(again)).toMatchObject(light);
  });
});
