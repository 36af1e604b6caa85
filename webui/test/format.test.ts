import { describe, expect, it } from 'vitest';
import { builtInImageBase, cssUrl, formatBytes, formatMegabytes, isWebAddress, resolveImageUrl } from '../src/bridge/format';

describe('resolveImageUrl', () => {
  it.each([
    ['base with two slashes, relative path', 'http://img.test//', 'a/b.png', 'http://img.test/a/b.png'],
    ['base without slash, rooted path', 'http://img.test', '/a.png', 'http://img.test/a.png'],
    ['both slashes', 'http://img.test/', '/a.png', 'http://img.test/a.png'],
    ['absolute address in capitals', 'http://img.test', 'HTTPS://cdn.test/x.png', 'HTTPS://cdn.test/x.png'],
    ['absolute http', 'http://img.test', 'http://other.test/y.jpg', 'http://other.test/y.jpg'],
    ['another scheme stays on the image host', 'http://img.test', 'file:///etc/x.png', 'http://img.test/file:///etc/x.png'],
    ['a data address stays on the image host', 'http://img.test', 'data:image/svg+xml,<svg/>', 'http://img.test/data:image/svg+xml,<svg/>'],
    ['native resource', 'http://img.test', ':/icon/x.png', ''],
    ['empty path', 'http://img.test', '', ''],
    ['missing path', 'http://img.test', undefined, ''],
  ])('%s', (_name, base, path, expected) => {
    expect(resolveImageUrl(base, path)).toBe(expected);
  });

  it('uses the built-in image base when the bridge gives none', () => {
    expect(resolveImageUrl('', 'x.png')).toBe(`${builtInImageBase.replace(/\/+$/, '')}/x.png`);
  });
});

describe('formatMegabytes', () => {
  it.each<[unknown, string]>([
    ['0.5', '512 KB'],
    [0.0001, '1 KB'],
    [1536, '1.5 GB'],
    [2048, '2 GB'],
    ['512MB', '512 MB'],
    [12.34, '12.3 MB'],
    [12.96, '13 MB'],
    [1023.99, '1024 MB'],
    ['abc', '—'],
    ['', '—'],
    [0, '—'],
    [-3, '—'],
    [NaN, '—'],
    [Infinity, '—'],
    [null, '—'],
    [undefined, '—'],
  ])('%s -> %s', (value, expected) => {
    expect(formatMegabytes(value)).toBe(expected);
  });
});

describe('formatBytes', () => {
  it.each<[unknown, string]>([
    [1023, '1023 B'],
    [1024, '1 KB'],
    [1572864, '1.5 MB'],
    [5 * 1024 ** 3, '5 GB'],
    [3 * 1024 ** 5, '3072 TB'],
    [0, '0 B'],
    [-1, '0 B'],
    [undefined, '0 B'],
    [NaN, '0 B'],
    ['2048', '2 KB'],
  ])('%s -> %s', (value, expected) => {
    expect(formatBytes(value)).toBe(expected);
  });
});

describe('picture addresses in CSS', () => {
  it('quotes the address and escapes what could end the value', () => {
    expect(cssUrl('http://img.test/a b.png')).toBe('url("http://img.test/a b.png")');
    const hostile = 'x.png");background:url("http://evil.test/\\';
    const css = cssUrl(hostile);
    expect(css.startsWith('url("') && css.endsWith('")')).toBe(true);
    expect(css.slice(5, -2)).not.toMatch(/(^|[^\\])"/);
    expect(cssUrl('a\nb')).toBe('url("a\\a b")');
    expect(cssUrl('')).toBe('none');
  });
});

describe('external addresses', () => {
  it.each<[unknown, boolean]>([
    ['https://example.test/page', true],
    ['HTTP://example.test', true],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['qrc:/web/index.html', false],
    ['not an address', false],
    [42, false],
  ])('%s -> %s', (url, expected) => {
    expect(isWebAddress(url)).toBe(expected);
  });
});
