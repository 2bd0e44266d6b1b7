// Kemrit's start-up script, injected into the top frame of the application's
// own pages only. The invoke key below is replaced by the shell at every
// start; a call without it is refused. The facts (a JSON object: the running
// executable's path and the product site) are filled in with it.
(function () {
  'use strict';
  if (window !== window.top || !window.webkit || !window.webkit.messageHandlers.kemrit) return;
  const key = '@KEMRIT_INVOKE_KEY@';
  const facts = Object.freeze(@KEMRIT_PAGE_FACTS@);
  const handler = window.webkit.messageHandlers.kemrit;
  const post = handler.postMessage.bind(handler);
  const listeners = new Map();
  let next_listener = 1;

  function invoke(command, args) {
    let message;
    try {
      message = JSON.stringify({ key, command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error));
    }
    return post(message).then(
      (answer) => {
        if (typeof answer === 'string' && answer.charAt(0) === '1') return JSON.parse(answer.slice(1));
        throw typeof answer === 'string' ? answer.slice(1) : 'invalid answer from the shell';
      },
      (error) => {
        throw error && error.message ? error.message : String(error);
      },
    );
  }

  function listen(event, callback) {
    const id = next_listener++;
    listeners.set(id, { event: String(event), callback });
    return id;
  }

  function unlisten(id) {
    listeners.delete(id);
  }

  function emit(event, payload) {
    for (const entry of Array.from(listeners.values())) {
      if (entry.event !== event) continue;
      try {
        entry.callback({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  Object.defineProperty(window, '__KEMRIT_INTERNALS__', {
    value: Object.freeze({ invoke, listen, unlisten, emit, facts }),
    writable: false,
    configurable: false,
    enumerable: false,
  });

  // Window-drag regions: a press on the element itself (not on its children)
  // moves the window; a double click toggles maximisation.
  document.addEventListener('mousedown', (event) => {
    const target = event.target;
    if (event.button !== 0 || !(target instanceof Element) || !target.hasAttribute('data-kemrit-drag-region')) return;
    event.preventDefault();
    const command = event.detail === 2 ? 'plugin:window|internal_toggle_maximize' : 'plugin:window|start_dragging';
    invoke(command, {}).catch(() => {});
  });
})();
