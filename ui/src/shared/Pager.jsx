import { useLayoutEffect, useRef, useState } from 'react';
import { GAP, jump_target } from '../lib/pagers.js';
import { focus_for_input, focus_lost } from './focus_return.js';
import { ChevronLeftGlyph, ChevronRightGlyph } from './glyphs.jsx';
import { translate } from './language.js';

// A grid's pager: previous, the page buttons (`buttons`: numbers and gaps),
// next, and the jump form. `page` counts from 0. Its buttons are disabled
// while a page loads (the page's focus keeper gives the focus back to the
// one that had it), and at the ends: when the button that had the focus
// stays disabled (next on the last page, the jump once done), the current
// page's button takes it.
export default function Pager({ language, page, pages, buttons, go, loading = false, previous_label, next_label, jump_label }) {
  const [jump, set_jump] = useState('');
  const nav = useRef(null);
  const focused = useRef(null);
  useLayoutEffect(() => {
    const control = focused.current;
    if (loading || !control || !focus_lost() || (control.isConnected && !control.disabled)) return;
    const current = nav.current?.querySelector('[aria-current="page"]');
    if (current) focus_for_input(current);
  });
  const target = jump_target(jump, pages);
  const submit = (event) => {
    event.preventDefault();
    if (target === null || loading) return;
    go(target - 1);
    set_jump('');
  };
  return (
    <nav
      ref={nav}
      className="pager"
      aria-label="分页"
      onFocus={(event) => {
        focused.current = event.target;
      }}
      onBlur={(event) => {
        // Kept only when the focus left because the button was disabled.
        if (event.relatedTarget || !event.target.disabled) focused.current = null;
      }}
    >
      <button
        type="button"
        className="pager-button"
        aria-label={previous_label}
        title={previous_label}
        disabled={page <= 0 || loading}
        onClick={() => go(page - 1)}
      >
        <ChevronLeftGlyph size={15} />
      </button>
      {buttons.map((entry, i) =>
        entry === GAP ? (
          <span key={`gap-${i}`} className="pager-gap" aria-hidden="true">
            …
          </span>
        ) : (
          <button
            key={entry}
            type="button"
            className={`pager-button${entry === page + 1 ? ' is-current' : ''}`}
            aria-label={`第 ${entry} 页`}
            aria-current={entry === page + 1 ? 'page' : undefined}
            disabled={loading}
            onClick={() => go(entry - 1)}
          >
            {entry}
          </button>
        ),
      )}
      <button
        type="button"
        className="pager-button"
        aria-label={next_label}
        title={next_label}
        disabled={page >= pages - 1 || loading}
        onClick={() => go(page + 1)}
      >
        <ChevronRightGlyph size={15} />
      </button>
      <form className="pager-jump" onSubmit={submit}>
        <label>
          <span>{translate(language, '跳至')}</span>
          <input
            type="number"
            min={1}
            max={pages}
            aria-label={jump_label}
            placeholder={String(page + 1)}
            value={jump}
            onChange={(event) => set_jump(event.target.value)}
          />
        </label>
        <button type="submit" disabled={target === null || loading}>
          {translate(language, '跳转')}
        </button>
      </form>
    </nav>
  );
}
