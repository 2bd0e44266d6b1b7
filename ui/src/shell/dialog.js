import { invoke } from './core.js';

// options: { title?, multiple?, directory?, defaultPath?, filters?: [{ name, extensions }] }.
// Resolves with the chosen path (a list when `multiple`), or null when cancelled.
export function open(options = {}) {
  return invoke('plugin:dialog|open', { options });
}

// options: { title?, defaultPath?, filters? }. Resolves with the path or null.
export function save(options = {}) {
  return invoke('plugin:dialog|save', { options });
}
