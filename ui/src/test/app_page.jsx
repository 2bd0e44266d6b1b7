import { vi } from 'vitest';
import { install_fake_shell } from './fake_shell.js';
import { reset_page } from './icon_fixtures.js';
import { render, settle } from './render.jsx';

// The whole page (App) on the fake shell, for tests of what lives in it.
let mounted = null;

export async function start_app(handlers, { language = 'zh' } = {}) {
  // The page decides once, as it loads, whether the shell is there.
  vi.resetModules();
  localStorage.setItem('kemrit.lang', language);
  const shell = install_fake_shell(handlers);
  const { default: App } = await import('../app/App.jsx');
  mounted = await render(<App />);
  await settle();
  await workspace_ready();
  return shell;
}

// The set sidebar mounts once the grid's first rows are on the screen (or a
// second after the first commit, when no answer comes); a test on fake timers
// lets that time pass itself.
export async function workspace_ready() {
  if (vi.isFakeTimers()) return;
  await vi.waitFor(
    () => {
      if (!document.querySelector('.app-root[data-workspace="ready"]')) throw new Error('the workspace is not ready');
    },
    { timeout: 15000, interval: 10 },
  );
}

// For afterEach: the page, the fake shell, timers, stubs and storage go.
export async function stop_app() {
  await reset_page(mounted);
  mounted = null;
}
