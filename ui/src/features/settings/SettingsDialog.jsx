import './settings.css';
import { useRef } from 'react';
import { version_text } from '../../lib/format.js';
import ErrorBanner from '../../shared/ErrorBanner.jsx';
import { use_focus_trap } from '../../shared/focus_trap.js';
import { CloseGlyph, CopyGlyph, DownloadGlyph, ExternalGlyph, InfoGlyph, RefreshGlyph, UploadGlyph } from '../../shared/glyphs.jsx';
import { shell_present } from '../../shared/invoke_native.js';
import { pick, translate } from '../../shared/language.js';
import { use_dialog_error_place } from '../../shared/notices.js';
import { use_select_value } from '../../shared/select_value.js';
import { shell_facts } from '../../shell/core.js';
import { feedback_link, home_address, SETTINGS_ERROR_PLACE, SHORTCUT_PRESETS } from './settings_logic.js';

const APP_VERSION = __APP_VERSION__;

function Section({ title, children }) {
  return (
    <section className="settings-section">
      <h3>{title}</h3>
      {children}
    </section>
  );
}

// Language, global shortcut, version and updates, backups, the MCP snippet.
// `actions` (use_settings_actions, held by App) is what outlives the dialog;
// `app_update` is the last update answer.
export default function SettingsDialog({ language, app_update: update, actions, shortcut_preset, close }) {
  const dialog = useRef(null);
  use_focus_trap(dialog, true);
  use_dialog_error_place(SETTINGS_ERROR_PLACE);
  const [language_select] = use_select_value(language);
  const [shortcut_select, show_shortcut] = use_select_value(shortcut_preset);
  const t = (label) => translate(language, label);
  const version = update?.currentVersion || APP_VERSION;
  const home = home_address(update, shell_facts.site_root);
  const notes = Array.isArray(update?.notes) ? update.notes.filter((note) => typeof note === 'string').slice(0, 4) : [];

  return (
    <div className="dialog-shade" onMouseDown={(event) => event.target === event.currentTarget && close()}>
      <section ref={dialog} className="page-dialog settings-dialog" role="dialog" aria-modal="true" aria-label="使用说明">
        <header className="page-dialog-header">
          <h2>{t('设置与数据备份')}</h2>
          <button type="button" className="icon-button" aria-label="关闭设置" title="关闭设置" onClick={close}>
            <CloseGlyph />
          </button>
        </header>
        <ErrorBanner place={SETTINGS_ERROR_PLACE} />
        <div className="settings-body">
          <Section title={t('界面语言')}>
            <select
              ref={language_select}
              className="select-field"
              aria-label={t('界面语言')}
              defaultValue={language}
              onChange={(event) => actions.change_language(event.target.value)}
            >
              <option value="zh">简体中文</option>
              <option value="en">English</option>
            </select>
          </Section>

          <Section title={t('全局呼出快捷键')}>
            <select
              ref={shortcut_select}
              className="select-field"
              aria-label={t('全局呼出快捷键')}
              defaultValue={shortcut_preset}
              disabled={!shell_present}
              onChange={async (event) => {
                if (!(await actions.change_shortcut(event.target.value, language))) show_shortcut();
              }}
            >
              {SHORTCUT_PRESETS.map((entry) => (
                <option key={entry.preset} value={entry.preset}>
                  {entry.label ? t(entry.label) : pick(language, entry.zh, entry.en)}
                </option>
              ))}
            </select>
          </Section>

          <Section
            title={
              <>
                {t('版本与检查更新')}
                <span className="version-tag">{version_text(version)}</span>
              </>
            }
          >
            {update?.hasUpdate && (
              <div className="update-banner">
                <strong>
                  {pick(language, `发现新版本 ${version_text(update.latestVersion)}`, `New version ${version_text(update.latestVersion)} available`)}
                  {update.releasedAt ? ` · ${update.releasedAt}` : ''}
                </strong>
                {notes.length > 0 && (
                  <ul>
                    {notes.map((note, index) => (
                      <li key={index}>{note}</li>
                    ))}
                  </ul>
                )}
              </div>
            )}
            <div className="settings-actions">
              {update?.hasUpdate && (
                <button type="button" className="primary-button" onClick={() => actions.open_link(update.downloadUrl)}>
                  <DownloadGlyph size={14} />
                  {pick(language, `下载新版 ${version_text(update.latestVersion)}`, `Download ${version_text(update.latestVersion)}`)}
                </button>
              )}
              <button
                type="button"
                className="secondary-button"
                disabled={actions.update_check_running || !shell_present}
                onClick={() => actions.check_app_update_now(true)}
              >
                <RefreshGlyph size={14} className={actions.update_check_running ? 'spin' : undefined} />
                {actions.update_check_running ? t('正在检查…') : t('检查更新')}
              </button>
              <button type="button" className="secondary-button" disabled={!shell_present} onClick={() => actions.open_link(home)}>
                <ExternalGlyph size={14} />
                {t('访问官网')}
              </button>
              <button
                type="button"
                className="secondary-button"
                disabled={!shell_present}
                onClick={() => actions.open_link(feedback_link(home, version))}
              >
                <InfoGlyph size={14} />
                {t('问题反馈')}
              </button>
            </div>
          </Section>

          <Section title={t('本地数据备份与恢复')}>
            <div className="settings-actions">
              <button
                type="button"
                className="secondary-button"
                disabled={actions.backup_busy || !shell_present}
                onClick={actions.export_backup}
              >
                <DownloadGlyph size={14} />
                {actions.backup_busy ? t('处理中…') : t('导出数据备份')}
              </button>
              <button
                type="button"
                className="secondary-button"
                disabled={actions.backup_busy || !shell_present}
                onClick={actions.restore_backup}
              >
                <UploadGlyph size={14} />
                {t('从备份恢复')}
              </button>
            </div>
          </Section>

          <Section title={t('AI 编程接入（本地 MCP Server）')}>
            <div className="settings-actions">
              <button type="button" className="secondary-button" onClick={() => actions.copy_mcp_snippet(language)}>
                <CopyGlyph size={14} />
                {t('复制 MCP 配置 JSON')}
              </button>
            </div>
          </Section>
        </div>
      </section>
    </div>
  );
}
