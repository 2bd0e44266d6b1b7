import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// One version for the native build and the page: the repository's VERSION file.
const version = readFileSync(fileURLToPath(new URL('../VERSION', import.meta.url)), 'utf8').trim();

export default defineConfig({
  plugins: [react()],
  // The shell serves the files from the application's own origin by absolute path.
  base: '/',
  define: { __APP_VERSION__: JSON.stringify(version) },
  build: {
    // The embedded page must never reach the network: no module preload polyfill
    // fetches, no inline scripts (the content security policy forbids them).
    modulePreload: { polyfill: false },
    assetsInlineLimit: 0,
    // Licence notices of the bundled code (React, DOMPurify, the glyphs) stay.
    rolldownOptions: { output: { comments: { legal: true } } },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['./src/test/setup.js'],
    // Room for a loaded machine; no test waits on time, only on the page.
    testTimeout: 30000,
  },
});
