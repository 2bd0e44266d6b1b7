import { CircleGlyph, GridGlyph } from '../../shared/glyphs.jsx';
import { pick, translate } from '../../shared/language.js';

// The style filter beside the search field: all, line or solid icons; a
// style the shown set has none of is off.
export default function StyleSwitch({ language, style, set_style, library }) {
  const no_line = library ? Number(library.lineCount) === 0 : false;
  const no_fill = library ? Number(library.fillCount) === 0 : false;
  const button = (value, label, glyph, disabled, tooltip, aria) => (
    <button
      type="button"
      className={`style-button${style === value ? ' is-active' : ''}`}
      aria-pressed={style === value}
      aria-label={aria}
      title={tooltip}
      disabled={disabled}
      onClick={() => style === value || set_style(value)}
    >
      {glyph}
      <span>{translate(language, label)}</span>
    </button>
  );
  return (
    <div className="style-switch" role="group" aria-label="图标样式">
      {button('all', '全部', <GridGlyph size={14} filled={style === 'all'} />, false, '全部样式（包含双色及其他样式）', '全部样式')}
      {button(
        'line',
        '线性',
        <CircleGlyph size={14} />,
        no_line,
        no_line ? pick(language, '当前图标库没有已分类的线性图标', 'No line icons in this library') : translate(language, '线性'),
      )}
      {button(
        'fill',
        '面性',
        <CircleGlyph size={14} filled />,
        no_fill,
        no_fill ? pick(language, '当前图标库没有已分类的面性图标', 'No solid icons in this library') : translate(language, '面性'),
      )}
    </div>
  );
}
