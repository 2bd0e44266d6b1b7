import { useRef, useState } from 'react';
import { parse_hex_entry } from '../../lib/color.js';
import { use_brand_colors } from '../../shared/brand_colors.js';
import { PlusGlyph } from '../../shared/glyphs.jsx';
import { pick, translate, use_language } from '../../shared/language.js';

const color_presets = Object.freeze([
  { hex: '#242725', label: '深墨' },
  { hex: '#656b66', label: '中性灰' },
  { hex: '#287755', label: 'Kemrit绿' },
  { hex: '#2563eb', label: '科技蓝' },
  { hex: '#dc2626', label: '警示红' },
  { hex: '#ffffff', label: '纯白' },
]);

const HEX_MESSAGE = '请输入 3 位或 6 位 HEX 色值。';

export default function ColorControl({ color, update, useCurrentColor, toggleCurrentColor }) {
  const [language] = use_language();
  const { brandColors, addBrandColor, removeBrandColor } = use_brand_colors();
  // What the user is typing into the HEX field, or null.
  const [entry, set_entry] = useState(null);
  const [invalid, set_invalid] = useState(false);
  // Whether the press under way focused the HEX field: its release would put
  // the caret where it landed and undo the selection made on focus.
  const focusing_press = useRef(false);
  const current = String(color).toLowerCase();

  const apply_entry = (silent) => {
    if (entry === null) return;
    const hex = parse_hex_entry(entry);
    if (hex) {
      update(hex);
      set_entry(null);
      set_invalid(false);
    } else if (silent) {
      set_entry(null);
      set_invalid(false);
    } else {
      set_invalid(true);
    }
  };

  const on_key_down = (event) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      apply_entry(false);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      set_entry(null);
      set_invalid(false);
    }
  };

  const add_current = () => {
    if (color_presets.some((preset) => preset.hex === current) || brandColors.includes(current)) return;
    addBrandColor(current);
  };

  return (
    <section className="detail-section color-control" role="group" aria-label="颜色">
      <h3 className="detail-label">{translate(language, '颜色')}</h3>
      <div className="color-inputs">
        <input
          type="color"
          className="color-picker"
          aria-label="图标颜色"
          value={current}
          onChange={(event) => {
            set_entry(null);
            set_invalid(false);
            update(event.target.value);
          }}
        />
        <input
          type="text"
          className={`hex-field${invalid ? ' is-invalid' : ''}`}
          aria-label="HEX 色值"
          aria-invalid={invalid || undefined}
          spellCheck={false}
          value={entry ?? current.toUpperCase()}
          onFocus={(event) => event.target.select()}
          onMouseDown={(event) => {
            focusing_press.current = document.activeElement !== event.currentTarget;
          }}
          onMouseUp={(event) => {
            if (!focusing_press.current) return;
            focusing_press.current = false;
            event.preventDefault();
            event.currentTarget.select();
          }}
          onChange={(event) => {
            set_entry(event.target.value);
            set_invalid(false);
          }}
          onKeyDown={on_key_down}
          onBlur={() => apply_entry(true)}
        />
      </div>
      {invalid && (
        <p className="field-error" role="alert">
          {HEX_MESSAGE}
        </p>
      )}
      <div className="swatches" role="group" aria-label="常用预设色">
        {color_presets.map(({ hex, label }) => (
          <button
            key={hex}
            type="button"
            className={`swatch${hex === '#ffffff' ? ' is-white' : ''}`}
            style={{ background: hex }}
            aria-label={`设为${label} ${hex.toUpperCase()}`}
            title={`${label} (${hex.toUpperCase()})`}
            aria-pressed={hex === current}
            onClick={() => update(hex)}
          />
        ))}
        {brandColors.map((hex) => (
          <button
            key={hex}
            type="button"
            className="swatch is-brand"
            style={{ background: hex }}
            aria-label={`自定义品牌色 ${hex.toUpperCase()}（右键移除）`}
            title={`自定义色 ${hex.toUpperCase()}（右键移除）`}
            aria-pressed={hex === current}
            onClick={() => update(hex)}
            onContextMenu={(event) => {
              event.preventDefault();
              removeBrandColor(hex);
            }}
          />
        ))}
        <button type="button" className="swatch swatch-add" aria-label="收藏当前颜色为品牌色" title="保存当前颜色到常用色板" onClick={add_current}>
          <PlusGlyph size={13} />
        </button>
      </div>
      <label className="current-color-option">
        <input type="checkbox" checked={useCurrentColor} onChange={(event) => toggleCurrentColor(event.target.checked)} />
        <span>
          {pick(language, '复制代码使用 ', 'Use ')}
          <code>currentColor</code>
          {pick(language, '', ' in copied code')}
        </span>
      </label>
    </section>
  );
}
