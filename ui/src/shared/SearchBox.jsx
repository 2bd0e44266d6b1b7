import { useLayoutEffect, useRef, useState } from 'react';
import { CloseGlyph, SearchGlyph } from './glyphs.jsx';
import { pick, use_language } from './language.js';

// A chip is pressed without taking the focus from the field.
const keep_focus = (event) => event.preventDefault();

function ChipGroup({ title, texts, choose, children }) {
  return (
    <div className="search-group">
      <div className="search-group-head">
        <span>{title}</span>
        {children}
      </div>
      <div className="search-chips">
        {texts.map((text) => (
          <button key={text} type="button" className="chip" onMouseDown={keep_focus} onClick={() => choose(text)}>
            {text}
          </button>
        ))}
      </div>
    </div>
  );
}

// The search field with its popover of recent searches and suggestions.
// `input` is a ref (object or callback) for the field, which is its view's
// home for the focus (focus_return.js).
export default function SearchBox({ input, label, clearLabel, placeholder, query, update, history, suggestions, onClearHistory }) {
  const [language] = use_language();
  const [open, set_open] = useState(false);
  const field = useRef(null);
  // The field holds its own text: `query` is written into it only when the
  // query changes (a chip, the clear button, a reset by the page). A render
  // that still carries the previous query (another state of the page
  // committing between the browser changing the text and the input event
  // reaching React) would otherwise put the previous text back, and React
  // would then see no change: the keystroke would be lost.
  const written_query = useRef(query);
  useLayoutEffect(() => {
    if (written_query.current === query) return;
    written_query.current = query;
    if (field.current && field.current.value !== query) field.current.value = query;
  }, [query]);
  const history_list = history ?? [];
  const suggestion_list = suggestions ?? [];
  const shown = open && query.trim() === '' && (history_list.length > 0 || suggestion_list.length > 0);

  const field_ref = (element) => {
    field.current = element;
    if (typeof input === 'function') return input(element);
    if (input) input.current = element;
    return undefined;
  };

  const on_key_down = (event) => {
    if (event.key !== 'Escape' || event.nativeEvent.isComposing) return;
    if (query !== '') {
      event.preventDefault();
      event.stopPropagation();
      update('');
    } else if (shown) {
      set_open(false);
      event.currentTarget.blur();
    }
  };

  const choose = (text) => {
    update(text);
    set_open(false);
  };
  return (
    <div
      className="search-box-wrap"
      onBlur={(event) => {
        if (!event.currentTarget.contains(event.relatedTarget)) set_open(false);
      }}
    >
      <label className="search-box">
        <SearchGlyph size={16} />
        <input
          ref={field_ref}
          type="search"
          aria-label={label}
          data-focus-home
          aria-keyshortcuts="Meta+K Control+K"
          placeholder={placeholder}
          defaultValue={query}
          autoComplete="off"
          spellCheck={false}
          onFocus={() => set_open(true)}
          onChange={(event) => {
            set_open(true);
            written_query.current = event.target.value;
            update(event.target.value);
          }}
          onKeyDown={on_key_down}
        />
        {query !== '' ? (
          <button
            type="button"
            className="search-clear"
            aria-label={clearLabel}
            title={clearLabel}
            onClick={() => {
              update('');
              field.current?.focus();
            }}
          >
            <CloseGlyph size={14} />
          </button>
        ) : (
          <kbd className="search-hint">⌘ K</kbd>
        )}
      </label>
      {shown && (
        <div className="search-popover" role="region" aria-label="快捷搜索">
          {history_list.length > 0 && (
            <ChipGroup title={pick(language, '最近搜索', 'Recent Searches')} texts={history_list} choose={choose}>
              {onClearHistory && (
                <button type="button" className="link-button" onMouseDown={keep_focus} onClick={onClearHistory}>
                  {pick(language, '清空', 'Clear')}
                </button>
              )}
            </ChipGroup>
          )}
          {suggestion_list.length > 0 && (
            <ChipGroup title={pick(language, '常用中文词', 'Popular Keywords')} texts={suggestion_list} choose={choose} />
          )}
        </div>
      )}
    </div>
  );
}
