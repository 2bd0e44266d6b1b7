// The page's side of the desktop shell. The shell's start-up script puts a
// frozen `__KEMRIT_INTERNALS__` on the window of the application's own page;
// without it the page runs as a plain browser preview.
const internals = typeof window !== 'undefined' ? window.__KEMRIT_INTERNALS__ : undefined;

export const shell_present = Boolean(internals);

// What the shell's start-up script tells the page about this process: the
// path the kernel reports for the running executable, the product site's
// address that the native link allow-list opens, and the family of the
// desktop's interface font.
export const shell_facts = Object.freeze({
  executable: typeof internals?.facts?.executable === 'string' ? internals.facts.executable : '',
  site_root: typeof internals?.facts?.siteRoot === 'string' ? internals.facts.siteRoot : '',
  system_font: typeof internals?.facts?.systemFont === 'string' ? internals.facts.systemFont : '',
});

// Calls a native command (or a shell facility, "plugin:family|command") with
// one argument object; resolves with its JSON answer, rejects with its error text.
export function invoke(command, args = {}) {
  if (!internals) return Promise.reject('desktop shell not present');
  return internals.invoke(command, args);
}

// Registers a handler for a native event; resolves with the function that
// removes it.
export async function listen(event, handler) {
  if (!internals) throw new Error('desktop shell not present');
  const id = internals.listen(event, handler);
  return () => internals.unlisten(id);
}

// Bytes to Base64: the bridge carries text only.
export function bytes_to_base64(bytes) {
  const view = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  let binary = '';
  const step = 0x8000;
  for (let i = 0; i < view.length; i += step) {
    binary += String.fromCharCode.apply(null, view.subarray(i, i + step));
  }
  return btoa(binary);
}
