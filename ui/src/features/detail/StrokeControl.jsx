import { useEffect, useRef, useState } from 'react';
import { translate, use_language } from '../../shared/language.js';

const PRESETS = [1, 2, 3];

// A typed width counts when it is a finite number from 0.25 to 8 (kept to
// two decimals); an empty field means no width; anything else is ignored.
export function typed_stroke(text) {
  const value = String(text).trim();
  if (value === '') return { width: null };
  const n = Number(value);
  if (!Number.isFinite(n) || n < 0.25 || n > 8) return undefined;
  return { width: Math.round(n * 100) / 100 };
}

export default function StrokeControl({ width, choose }) {
  const [language] = use_language();
  const field = useRef(null);
  const [text, set_text] = useState(width === null ? '' : String(width));

  // The field shows the width set elsewhere unless the user is typing in it.
  useEffect(() => {
    if (document.activeElement !== field.current) set_text(width === null ? '' : String(width));
  }, [width]);

  return (
    <section className="detail-section stroke-control" role="group" aria-label="线条粗细">
      <h3 className="detail-label">
        {translate(language, '线条粗细')}
        {width !== null && <span className="stroke-value">{`${width} px`}</span>}
      </h3>
      <div className="segmented">
        <button type="button" aria-pressed={width === null} onClick={() => choose(null)}>
          {translate(language, '原样')}
        </button>
        {PRESETS.map((n) => (
          <button key={n} type="button" aria-pressed={width === n} onClick={() => choose(n)}>
            {`${n} px`}
          </button>
        ))}
      </div>
      <div className="stroke-inputs">
        <input
          type="range"
          min={0.5}
          max={8}
          step={0.25}
          aria-label={translate(language, '线条粗细')}
          value={width ?? 2}
          onChange={(event) => choose(Number(event.target.value))}
        />
        <input
          ref={field}
          type="number"
          min={0.25}
          max={8}
          step={0.25}
          aria-label={translate(language, '自定义')}
          placeholder={translate(language, '自定义')}
          value={text}
          onChange={(event) => {
            set_text(event.target.value);
            const typed = typed_stroke(event.target.value);
            if (typed) choose(typed.width);
          }}
          onBlur={() => set_text(width === null ? '' : String(width))}
        />
        <span className="unit">px</span>
      </div>
    </section>
  );
}
