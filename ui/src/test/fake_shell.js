// What the real shell's start-up script tells the page.
export const FAKE_FACTS = Object.freeze({ executable: '/opt/kemrit/vellox', siteRoot: 'https://kemrit.vellox-labs.com/' });

// A scripted desktop shell for Vitest: the page sees the same frozen bridge
// object the real shell injects. Handlers answer commands (a value, a promise,
// or a thrown error text); unknown commands are refused as the shell does.
export function install_fake_shell(handlers = {}, facts = FAKE_FACTS) {
  const calls = [];
  const listeners = new Map();
  let next_id = 1;
  const shell = {
    calls,
    handlers: { ...default_handlers(), ...handlers },
    names: () => calls.map(([command]) => command),
    calls_of: (command) => calls.filter(([name]) => name === command).map(([, args]) => args),
    listener_count: (event) => [...listeners.values()].filter((entry) => entry.event === event).length,
    emit(event, payload) {
      for (const entry of [...listeners.values()]) if (entry.event === event) entry.callback({ event, payload });
    },
  };
  window.__KEMRIT_INTERNALS__ = Object.freeze({
    invoke(command, args) {
      calls.push([command, args]);
      const handler = shell.handlers[command];
      if (!handler) return Promise.reject(`Command ${command} not found`);
      try {
        return Promise.resolve(handler(args));
      } catch (error) {
        return Promise.reject(error);
      }
    },
    listen(event, callback) {
      const id = next_id++;
      listeners.set(id, { event, callback });
      return id;
    },
    unlisten(id) {
      listeners.delete(id);
    },
    emit: (event, payload) => shell.emit(event, payload),
    facts,
  });
  return shell;
}

export function remove_fake_shell() {
  delete window.__KEMRIT_INTERNALS__;
}

// What a fresh desktop start answers.
export function default_handlers() {
  return {
    get_global_shortcut: () => 'alt+space',
    project_list: () => [],
    removed_libraries: () => [],
    trashed_illustrations: () => ({ hiddenIds: [], imported: [] }),
    hidden_illustrations: () => [],
    imported_illustrations: () => [],
    check_app_update: () => ({ currentVersion: '0.2.4', latestVersion: '0.2.4', hasUpdate: false }),
    set_always_on_top: ({ pinned }) => pinned,
    libraries: () => [],
    search: () => ({ items: [], total: 0, elapsedMs: 0.1, matchedQuery: '' }),
    recent_icons: () => [],
  };
}

// A promise to settle from the test.
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((ok, fail) => {
    resolve = ok;
    reject = fail;
  });
  return { promise, resolve, reject };
}
