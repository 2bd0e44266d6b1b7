// A set made of the user's own files (the native import gives it a prefix
// beginning "custom-"): there is no copy online to compare it with, and its
// name is theirs, so it is never looked up for updates.
export function is_custom_set(prefix) {
  return typeof prefix === 'string' && prefix.startsWith('custom-');
}
