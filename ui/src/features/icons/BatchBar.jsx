import { CloseGlyph, DownloadGlyph, FolderGlyph } from '../../shared/glyphs.jsx';
import { pick, translate } from '../../shared/language.js';

export default function BatchBar({ language, count, busy, add_to_project, export_batch, clear }) {
  return (
    <div className="batch-bar" role="region" aria-label={pick(language, '批量操作', 'Batch actions')}>
      <span className="batch-count">{pick(language, `已选 ${count} 个图标`, `${count} selected`)}</span>
      <button type="button" disabled={busy || !add_to_project} onClick={() => add_to_project?.()}>
        <FolderGlyph size={15} />
        {translate(language, '加入项目')}
      </button>
      <button type="button" disabled={busy} onClick={() => export_batch('svg')}>
        <DownloadGlyph size={15} />
        {translate(language, '批量导出 SVG')}
      </button>
      <button type="button" disabled={busy} onClick={() => export_batch('png')}>
        <DownloadGlyph size={15} />
        {translate(language, '批量导出 PNG')}
      </button>
      <button type="button" disabled={busy} onClick={clear}>
        <CloseGlyph size={15} />
        {pick(language, '取消多选', 'Clear')}
      </button>
    </div>
  );
}
