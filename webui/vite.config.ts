/// <reference types="vitest/config" />
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { defineConfig, type Plugin } from 'vite';
import { viteSingleFile } from 'vite-plugin-singlefile';

const require = createRequire(import.meta.url);

// The two Latin fonts ship beside the page (not inlined): the page names them relative to its own
// folder, so they load from "qrc:/web/" inside the program and from the server in tests.
const fonts = [
  { family: 'Inter', file: 'inter.woff2', from: '@fontsource-variable/inter/files/inter-latin-wght-normal.woff2' },
  { family: 'Geist', file: 'geist.woff2', from: '@fontsource-variable/geist/files/geist-latin-wght-normal.woff2' },
];

function pageFonts(): Plugin {
  const faces = fonts
    .map(
      (f) =>
        `@font-face{font-family:'${f.family}';font-style:normal;font-weight:100 900;font-display:swap;` +
        `src:url("${f.file}") format("woff2")}`,
    )
    .join('');
  return {
    name: 'lm-page-fonts',
    transformIndexHtml: {
      order: 'post',
      handler: () => [{ tag: 'style', children: faces, injectTo: 'head-prepend' }],
    },
    generateBundle() {
      for (const f of fonts) this.emitFile({ type: 'asset', fileName: f.file, source: readFileSync(require.resolve(f.from)) });
    },
    configureServer(server) {
      for (const f of fonts) {
        server.middlewares.use(`/${f.file}`, (_req, res) => {
          res.setHeader('Content-Type', 'font/woff2');
          res.end(readFileSync(require.resolve(f.from)));
        });
      }
    },
  };
}

export default defineConfig({
  base: './',
  plugins: [viteSingleFile({ removeViteModuleLoader: true }), pageFonts()],
  define: {
    __LM_IMAGE_BASE__: JSON.stringify(process.env.LM_PORTAL_IMAGE_HOST || 'http://127.0.0.1:18470'),
    __LM_WEB_SITE__: JSON.stringify(process.env.LM_WEB_SITE || 'https://lumora.example/'),
  },
  build: {
    // The program's own engine is Qt WebEngine 6.4, a Chromium of the 102 line.
    target: 'chrome102',
    cssTarget: 'chrome102',
    outDir: process.env.LM_WEB_OUT_DIR || 'dist',
    emptyOutDir: true,
    reportCompressedSize: false,
  },
  test: {
    include: ['test/**/*.test.ts'],
    environment: 'node',
  },
});
