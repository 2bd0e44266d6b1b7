import { RefreshGlyph } from '../../shared/glyphs.jsx';
import { pick, translate } from '../../shared/language.js';

// The set-update button beside the heading; `updates` are the sets' update
// status and actions (use_icon_set_actions), off until App offers them.
export default function SetUpdateButton({ language, updates, prefix }) {
  const status = updates.set_status?.[prefix];
  const installing = Boolean(updates.installing);
  const checking = Boolean(updates.checks_running?.has?.(prefix));
  const available = status === 'available';
  const ready = Boolean(updates.install_icon_set && updates.check_icon_set_update);
  let text = translate(language, '检查更新');
  if (installing && updates.installing === prefix) text = pick(language, '正在更新…', 'Updating…');
  else if (checking) text = translate(language, '正在检查…');
  else if (available) text = translate(language, '更新图标库');
  else if (status === 'current') text = translate(language, '已是最新');
  return (
    <button
      type="button"
      className={`set-update${available ? ' is-available' : ''}`}
      aria-label={available ? '更新当前图标库' : '检查当前图标库更新'}
      title={status === 'current' ? '当前已是最新，点击重新检查' : undefined}
      disabled={!ready || installing || checking}
      onClick={() => (available ? updates.install_icon_set(prefix) : updates.check_icon_set_update(prefix))}
    >
      <RefreshGlyph size={14} className={installing || checking ? 'spin' : undefined} />
      {text}
    </button>
  );
}
