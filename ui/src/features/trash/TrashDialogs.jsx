import { useEffect, useRef } from 'react';
import { icon_svg_text } from '../../lib/svg/icon_svg.js';
import ArtworkImage from '../../shared/ArtworkImage.jsx';
import { PictureGlyph, RefreshGlyph, RestoreGlyph, TrashGlyph } from '../../shared/glyphs.jsx';
import { translate } from '../../shared/language.js';
import Modal from '../../shared/Modal.jsx';
import { use_theme_text_color } from '../../shared/theme.js';
import { EntryPicture } from './TrashSections.jsx';
import { ICON_PREVIEW_LIMIT, icon_preview_subtitle, preview_icon, series_preview_subtitle, source_subtitle } from './trash_logic.js';

// Marks the frame in which every picture inside `ref` has been decoded (read
// by bench/trash.py), once per change of `version`.
function use_painted_mark(ref, name, version, ready) {
  useEffect(() => {
    if (!ready) return undefined;
    let live = true;
    const images = [...(ref.current?.querySelectorAll('img') ?? [])];
    Promise.all(images.map((image) => (image.decode ? image.decode().catch(() => {}) : null))).then(() => {
      if (live) requestAnimationFrame(() => performance.mark(name, { detail: images.length }));
    });
    return () => {
      live = false;
    };
  }, [ref, name, version, ready]);
}

function IconGallery({ language, preview }) {
  const colour = use_theme_text_color();
  const ref = useRef(null);
  use_painted_mark(ref, 'kemrit-trash-preview-painted', preview.icons, !preview.loading);
  if (preview.loading) {
    return (
      <div className="trash-preview-status">
        <RefreshGlyph size={20} className="spin" />
        <span>{translate(language, '正在加载图标预览…')}</span>
      </div>
    );
  }
  if (preview.icons.length === 0) return <p className="trash-preview-status">{translate(language, '暂无可预览图标')}</p>;
  return (
    <ul ref={ref} className="trash-preview-grid trash-preview-icons">
      {preview.icons.slice(0, ICON_PREVIEW_LIMIT).map((icon) => (
        <li key={icon.id} title={icon.name}>
          <ArtworkImage svg={icon_svg_text(preview_icon(icon), colour, 24)} width={24} height={24} />
          <span>{icon.name}</span>
        </li>
      ))}
    </ul>
  );
}

function SeriesGallery({ language, preview }) {
  if (preview.items.length === 0) return <p className="trash-preview-status">{translate(language, '暂无可预览插画')}</p>;
  return (
    <ul className="trash-preview-grid trash-preview-pictures">
      {preview.items.map((item) => (
        <li key={item.id} title={item.title}>
          <span className="trash-preview-picture">
            <EntryPicture svg={item.svg} file={item.file} fallback={PictureGlyph} size={28} />
          </span>
          <span>{item.title}</span>
        </li>
      ))}
    </ul>
  );
}

// The preview of one entry with its restore and purge buttons. `banner` is
// the screen's error banner while this is the dialog on top.
export function PreviewDialog({ language, preview, busy, close, restore, purge, banner }) {
  const t = (label) => translate(language, label);
  const { entry } = preview;
  let title;
  let subtitle;
  let body;
  if (entry.kind === 'library') {
    title = entry.name;
    subtitle = icon_preview_subtitle(entry.count, language);
    body = <IconGallery language={language} preview={preview} />;
  } else if (entry.kind === 'series') {
    title = t(entry.name);
    subtitle = series_preview_subtitle(preview.total, language);
    body = <SeriesGallery language={language} preview={preview} />;
  } else {
    title = entry.title;
    subtitle = source_subtitle(entry.source, language);
    body = (
      <div className="trash-preview-single">
        <EntryPicture svg={entry.svg} file={entry.file} fallback={PictureGlyph} size={40} />
      </div>
    );
  }
  return (
    <Modal title={title} close={close} close_on_shade>
      <div className="trash-preview" data-kind={entry.kind}>
        <p className="trash-preview-subtitle">{subtitle}</p>
        {banner}
        {body}
        <div className="modal-actions">
          <button type="button" className="secondary-button" disabled={busy} onClick={() => restore(entry)}>
            <RestoreGlyph size={15} />
            {t('恢复')}
          </button>
          <button type="button" className="danger-button" disabled={busy} onClick={() => purge(entry)}>
            <TrashGlyph size={15} />
            {t('永久删除')}
          </button>
        </div>
      </div>
    </Modal>
  );
}

// The question before something is deleted for good; it cannot be closed
// while that runs. labels: [the button's label, its label while running].
export function DangerConfirm({ language, title, text, labels, running, disabled = false, close, confirm, banner }) {
  const t = (label) => translate(language, label);
  return (
    <Modal title={title} close={close} close_on_shade={!running} close_disabled={running}>
      <p className="modal-text">{text}</p>
      {banner}
      <div className="modal-actions">
        <button type="button" className="secondary-button" data-autofocus disabled={running} onClick={close}>
          {t('取消')}
        </button>
        <button type="button" className="danger-button" disabled={running || disabled} onClick={confirm}>
          {t(running ? labels[1] : labels[0])}
        </button>
      </div>
    </Modal>
  );
}
