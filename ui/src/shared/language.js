import { useSyncExternalStore } from 'react';
import zh_en_dictionary from './zh_en_dictionary.json';
import { storage_keys, write_stored } from './storage_keys.js';

export { zh_en_dictionary };

export function initial_language() {
  try {
    const stored = window.localStorage.getItem(storage_keys.language.key);
    if (stored === 'zh' || stored === 'en') return stored;
    const browser = window.navigator.language;
    if (browser && !browser.toLowerCase().startsWith('zh')) return 'en';
    return 'zh';
  } catch {
    return 'zh';
  }
}

let current = initial_language();
const listeners = new Set();

export function current_language() {
  return current;
}

export function set_language(language) {
  if (language === current || (language !== 'zh' && language !== 'en')) return;
  current = language;
  write_stored(storage_keys.language, language);
  for (const listener of [...listeners]) listener();
}

function subscribe(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function use_language() {
  return [useSyncExternalStore(subscribe, current_language), set_language];
}

// Labels are written in Chinese; a label missing from the dictionary stays
// Chinese in the English interface.
export function translate(language, label) {
  if (language === 'zh') return label;
  return Object.hasOwn(zh_en_dictionary, label) ? zh_en_dictionary[label] : label;
}

// For texts that carry their English twin in the code.
export function pick(language, zh, en) {
  return language === 'en' ? en : zh;
}

