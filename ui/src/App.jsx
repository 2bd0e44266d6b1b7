import { useEffect, useState } from 'react';
import { invoke, shell_present } from './shell/core.js';

const APP_VERSION = __APP_VERSION__;

export default function App() {
  const [shortcut, setShortcut] = useState('');
  const [error, setError] = useState('');

  useEffect(() => {
    if (!shell_present) return;
    invoke('get_global_shortcut', {})
      .then((preset) => setShortcut(preset))
      .catch((e) => setError(String(e)));
  }, []);

  return (
    <div className="app">
      <header className="titlebar" data-kemrit-drag-region="" />
      <main className="welcome">
        <h1>Kemrit</h1>
        <p className="version">v{APP_VERSION}</p>
        {shortcut && <p className="shortcut" data-testid="shortcut">{shortcut}</p>}
        {error && <p className="error" role="alert">{error}</p>}
        {!shell_present && <p className="hint">请在桌面应用中使用本地图库。</p>}
      </main>
    </div>
  );
}
