import { pick } from '../shared/language.js';
import { UploadGlyph } from '../shared/glyphs.jsx';

export default function DropOverlay({ language, mode }) {
  return (
    <div className="drop-overlay" aria-hidden="true">
      <div className="drop-card">
        <UploadGlyph size={34} />
        <p className="drop-title">
          {mode === 'illustrations'
            ? pick(language, '松开鼠标，自动导入为插画系列', 'Drop folder or SVG to create Illustration Series')
            : pick(language, '松开鼠标，自动导入为自定义图标库', 'Drop folder or SVG to create Icon Library')}
        </p>
        <p className="drop-hint">
          {pick(language, '将自动以文件夹名称建库，支持批量导入纯矢量 SVG', 'Folder name will be used as the collection name')}
        </p>
      </div>
    </div>
  );
}
