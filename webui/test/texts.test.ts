import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { translateWith } from '../src/i18n/i18n';
import { en, zh } from '../src/i18n/texts';

const tables = { zh: zh as Record<string, string>, en: en as Record<string, string> };

describe('text tables', () => {
  it('hold the same 227 keys in the same order, none empty and none with markup', () => {
    expect(Object.keys(en)).toEqual(Object.keys(zh));
    expect(Object.keys(zh)).toHaveLength(227);
    for (const table of [zh, en] as Record<string, string>[]) {
      for (const [key, text] of Object.entries(table)) {
        expect(key).toMatch(/^[a-z][a-zA-Z]*$/);
        expect(text, key).not.toBe('');
        expect(text, key).not.toMatch(/<[a-z/]/i);
      }
    }
  });

  it('use the same placeholders in both languages', () => {
    const names = (t: string) => [...t.matchAll(/\{(\w+)\}/g)].map((m) => m[1]).sort();
    for (const key of Object.keys(zh)) expect(names(en[key as keyof typeof en]), key).toEqual(names(zh[key as keyof typeof zh]));
  });

  it('name every key that the code uses', () => {
    const used = new Set<string>();
    const scan = (dir: string) => {
      for (const name of readdirSync(dir)) {
        const path = join(dir, name);
        if (statSync(path).isDirectory()) scan(path);
        else if (/\.tsx?$/.test(name) && !path.endsWith(join('i18n', 'texts.ts'))) {
          const source = readFileSync(path, 'utf8');
          const patterns = [
            /translate\(\s*'([^']+)'/g,
            /translate\(\s*[^)'?]+\?\s*'([^']+)'\s*:\s*'([^']+)'/g,
            /headingKey="([^"]+)"/g,
            /headingKey=\{[^}?]+\?\s*'([^']+)'\s*:\s*'([^']+)'\}/g,
            /\btext:\s*'([^']+)'/g,
          ];
          for (const re of patterns) for (const m of source.matchAll(re)) m.slice(1).forEach((k) => k && used.add(k));
        }
      }
    };
    scan(join(__dirname, '..', 'src'));
    expect(used.size).toBeGreaterThan(10);
    for (const key of used) expect(Object.keys(zh), `text key used in the code: ${key}`).toContain(key);
  });
});

describe('translate', () => {
  const partial = { zh: { a: '甲', b: '乙 {count} 与 {count}' }, en: { b: 'B {count} and {count}' } };

  it('falls back to Chinese, then to the key', () => {
    expect(translateWith(partial, 'en', 'a')).toBe('甲');
    expect(translateWith(partial, 'en', 'missing')).toBe('missing');
    expect(translateWith(partial, 'zh', 'missing')).toBe('missing');
  });

  it('fills every occurrence of a placeholder and leaves the text alone for unknown ones', () => {
    expect(translateWith(partial, 'en', 'b', { count: 3 })).toBe('B 3 and 3');
    expect(translateWith(partial, 'zh', 'b', { other: 1 })).toBe('乙 {count} 与 {count}');
    expect(translateWith(partial, 'en', 'b', { count: '$&' })).toBe('B $& and $&');
  });

  it.each([
    ['zh', 'gameCountTotal', { count: 3 }, '（共 3 款）'],
    ['en', 'gameCountTotal', { count: 3 }, '(3 games total)'],
    ['en', 'gameCountTotal', { count: 1 }, '(1 game total)'],
    ['en', 'gameCountTotal', { count: 0 }, '(0 games total)'],
    ['zh', 'gameCountTotal', { count: 1 }, '（共 1 款）'],
    ['en', 'confirmBatchDelete', { count: 1 }, 'Delete the selected game? Its files and local record will be removed.'],
    ['zh', 'gameCountFiltered', { count: 2 }, '，当前 2 款'],
    ['zh', 'connected', { index: 0 }, '已连接 (XInput #0)'],
    ['zh', 'gamepadSlot', { n: 1 }, '手柄 1'],
    ['en', 'carouselSlide', { n: 2 }, 'Slide 2'],
  ] as const)('%s %s', (lang, key, params, expected) => {
    expect(translateWith(tables, lang, key, params)).toBe(expected);
  });
});
