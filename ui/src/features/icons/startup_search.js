import { icon_page_size } from '../../lib/pagers.js';
import { INITIAL_COLUMNS } from './icons_logic.js';
import { invoke_native, shell_present } from '../../shared/invoke_native.js';

// The arguments of a `search` call, in one order, from the view's state.
export function search_args({ query, library, favorites, page, style, page_size }) {
  return { query, library, favorites, page, style, pageSize: page_size };
}

// What the icons view asks first, from its initial state (use_icons_state);
// the native side works out the same request ahead (src/main/first_search.cpp).
export const STARTUP_SEARCH = Object.freeze(
  search_args({ query: '', library: null, favorites: false, page: 0, style: 'all', page_size: icon_page_size(INITIAL_COLUMNS) }),
);

// The page's start-up search, sent as soon as the script runs rather than
// from the first commit. The view's first request takes it when it asks the
// same (at start it does), so the query is still asked once; an answer that
// is already here then shows in the first commit.
let early = null;

export function send_startup_search() {
  if (!shell_present) return;
  // Read by bench/page.py: from here to the grid's paint of the answer.
  performance.mark('kemrit-search-sent');
  const sent = { key: JSON.stringify(STARTUP_SEARCH), answer: invoke_native('search', STARTUP_SEARCH), settled: null };
  sent.answer.then(
    (value) => {
      performance.mark('kemrit-search-answered');
      sent.settled = { ok: true, value };
    },
    (error) => {
      sent.settled = { ok: false, error };
    },
  );
  early = sent;
}

// Resolves once the start-up search has its answer (or failed), or after
// `limit_ms`, whichever comes first; at once when none was sent.
export function startup_search_settled(limit_ms) {
  const sent = early;
  if (sent === null) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, limit_ms);
    const done = () => {
      clearTimeout(timer);
      resolve();
    };
    sent.answer.then(done, done);
  });
}

// The start-up search's answer when `args` are its arguments and it is
// already here (taken then, as take_startup_search takes it); null otherwise,
// and the start-up search is left for the view's first request.
export function take_startup_answer(args) {
  const sent = early;
  if (sent === null || !sent.settled?.ok || sent.key !== JSON.stringify(args)) return null;
  early = null;
  return sent.settled.value;
}

// The start-up search ({answer, settled}) when `args` are its arguments and
// it has not been taken yet; null otherwise. Whatever is left is dropped:
// only the view's first request may take it.
export function take_startup_search(args) {
  const sent = early;
  early = null;
  return sent !== null && sent.key === JSON.stringify(args) ? sent : null;
}
