import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import App from './app/App.jsx';
import './app/app.css';
import { apply_system_font } from './shared/theme.js';
import { shell_facts } from './shell/core.js';

apply_system_font(shell_facts.system_font);

createRoot(document.getElementById('root')).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
