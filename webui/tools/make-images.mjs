// Draws the page's logo (150 x 150) and default avatar (600 x 600) as PNG files in src/assets,
// rendering SVG in the system's Chromium. Run once after changing the artwork:
//   node tools/make-images.mjs
import { chromium } from 'playwright-core';
import { fileURLToPath } from 'node:url';

const assets = fileURLToPath(new URL('../src/assets/', import.meta.url));

const logo = `<svg xmlns="http://www.w3.org/2000/svg" width="150" height="150" viewBox="0 0 150 150">
  <defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="#9b7dff"/><stop offset="1" stop-color="#4f2cc9"/></linearGradient></defs>
  <rect x="4" y="4" width="142" height="142" rx="34" fill="url(#g)"/>
  <path d="M44 36v72h44" fill="none" stroke="#fff" stroke-width="14" stroke-linecap="round" stroke-linejoin="round"/>
  <path d="M80 48l34 22-34 22z" fill="#ffd9a8"/>
</svg>`;

const avatar = `<svg xmlns="http://www.w3.org/2000/svg" width="600" height="600" viewBox="0 0 600 600">
  <defs><linearGradient id="g" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#cabeff"/><stop offset="1" stop-color="#947dff"/></linearGradient></defs>
  <rect width="600" height="600" fill="url(#g)"/>
  <circle cx="300" cy="240" r="110" fill="#32009a" fill-opacity="0.75"/>
  <path d="M100 600c20-130 100-200 200-200s180 70 200 200z" fill="#32009a" fill-opacity="0.75"/>
</svg>`;

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update'],
});
try {
  for (const [name, svg, size] of [['logo', logo, 150], ['avatar', avatar, 600]]) {
    const page = await browser.newPage({ viewport: { width: size, height: size } });
    await page.setContent(`<html><body style="margin:0;background:transparent">${svg}</body></html>`);
    await page.screenshot({ path: `${assets}${name}.png`, omitBackground: true, clip: { x: 0, y: 0, width: size, height: size } });
    await page.close();
  }
} finally {
  await browser.close();
}
