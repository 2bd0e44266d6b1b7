import { bytes_to_base64, invoke } from './core.js';

// Writes are accepted only at a file picked in a save dialog of this session
// or directly inside a folder picked in an open dialog.
export function writeTextFile(path, text) {
  return invoke('plugin:fs|write_text_file', { path, data: String(text) });
}

export function writeFile(path, bytes) {
  return invoke('plugin:fs|write_file', { path, data: bytes_to_base64(bytes) });
}
