import { version_text } from '../lib/format.js';
import { translate } from '../shared/language.js';
import { GearGlyph, RailGlyph, ThemeGlyph } from '../shared/glyphs.jsx';

const THEME_NAMES = {
  label: { system: '跟随系统', light: '浅色', dark: '深色' },
  title: { system: '跟随系统', light: '浅色模式', dark: '深色模式' },
};

function theme_button_texts(language, theme) {
  if (language === 'en') {
    const text = `Theme: ${theme} (click to switch)`;
    return { label: text, title: text };
  }
  return {
    label: `外观主题：${THEME_NAMES.label[theme]}（点击切换）`,
    title: `外观：${THEME_NAMES.title[theme]}（点击切换）`,
  };
}

function RailButton({ label, title, aria_label, pressed, badge, onClick, children }) {
  return (
    <button
      type="button"
      className={`rail-button${pressed ? ' is-active' : ''}`}
      aria-label={aria_label ?? label}
      title={title ?? label}
      aria-pressed={pressed === undefined ? undefined : pressed}
      onClick={onClick}
    >
      {children}
      {badge && <span className="rail-dot" aria-hidden="true" />}
    </button>
  );
}

// The four workspaces, the settings and the theme.
export default function WorkspaceRail({
  language,
  mode,
  projects_open,
  trash_open,
  choose_mode,
  open_projects,
  open_trash,
  open_settings,
  icon_updates,
  trash_count,
  app_update,
  theme,
  cycle_theme,
}) {
  const t = (label) => translate(language, label);
  const icons_pressed = mode === 'icons' && !projects_open && !trash_open;
  const illustrations_pressed = mode === 'illustrations' && !projects_open && !trash_open;
  const projects_pressed = projects_open && !trash_open;
  const icons_label = t('图标库');
  const trash_label = t('回收站');
  const settings_label = t('设置与数据备份');
  const update = app_update?.hasUpdate ? version_text(app_update.latestVersion) : null;
  const theme_texts = theme_button_texts(language, theme);
  return (
    <nav className="workspace-rail" aria-label={t('素材库快捷切换')}>
      <RailButton
        label={icons_label}
        title={icon_updates > 0 ? `${icons_label} · ${icon_updates}` : icons_label}
        pressed={icons_pressed}
        badge={icon_updates > 0}
        onClick={() => choose_mode('icons')}
      >
        <RailGlyph mode="icons" selected={icons_pressed} />
      </RailButton>
      <RailButton label={t('插画库')} pressed={illustrations_pressed} onClick={() => choose_mode('illustrations')}>
        <RailGlyph mode="illustrations" selected={illustrations_pressed} />
      </RailButton>
      <RailButton label={t('项目素材夹')} pressed={projects_pressed} onClick={open_projects}>
        <RailGlyph mode="projects" selected={projects_pressed} />
      </RailButton>
      <RailButton
        label={trash_label}
        aria_label={trash_count > 0 ? `${trash_label} (${trash_count})` : trash_label}
        title={trash_count > 0 ? `${trash_label} · ${trash_count} 项` : trash_label}
        pressed={trash_open}
        badge={trash_count > 0}
        onClick={open_trash}
      >
        <RailGlyph mode="trash" selected={trash_open} />
      </RailButton>
      <div className="rail-spacer" />
      <RailButton
        label={settings_label}
        aria_label={update ? `${settings_label} (${update})` : settings_label}
        title={update ? `${settings_label} · ${update}` : settings_label}
        badge={Boolean(update)}
        onClick={open_settings}
      >
        <GearGlyph size={20} />
      </RailButton>
      <RailButton label={theme_texts.label} title={theme_texts.title} onClick={cycle_theme}>
        <ThemeGlyph theme={theme} />
      </RailButton>
    </nav>
  );
}
