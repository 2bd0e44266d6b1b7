import './app/startup.js';
import { StrictMode } from 'react';
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import App from './app/App.jsx';
import './app/app.css';
import { startup_search_settled } from './features/icons/index.js';
import { apply_system_font } from './shared/theme.js';
import { shell_facts } from './shell/core.js';

// How long the first commit waits for the start-up search's answer. It
// normally comes within a few tens of milliseconds; the frame and the grid's
// first rows are then laid out and painted once, together.
const FIRST_COMMIT_WAIT_MS = 250;

apply_system_font(shell_facts.system_font);

const root = createRoot(document.getElementById('root'));
startup_search_settled(FIRST_COMMIT_WAIT_MS).then(() =>
  flushSync(() =>
    root.render(
      <StrictMode>
        <App />
      </StrictMode>,
    ),
  ),
);
