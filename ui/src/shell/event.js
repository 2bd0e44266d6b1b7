import { listen as listen_native } from './core.js';

// handler receives { event, payload }. Resolves with the unlisten function.
export function listen(event, handler) {
  return listen_native(event, handler);
}
