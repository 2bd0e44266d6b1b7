import { translate } from '../shared/language.js';
import { PinGlyph, SidebarGlyph } from '../shared/glyphs.jsx';

// The page's own title bar: a window-drag region whose top-left stays free
// for the window buttons.
export default function TitleBar({ language, sidebar_shown, toggle_sidebar, pinned, toggle_pin }) {
  const sidebar_label = translate(language, sidebar_shown ? '收起分组侧栏' : '展开分组侧栏');
  const pin_label = translate(language, pinned ? '取消窗口置顶' : '窗口置顶（拖入 Figma 不遮挡）');
  const pin_title = translate(language, pinned ? '窗口置顶：已开启（点击取消）' : '窗口置顶（拖入 Figma 不遮挡）');
  return (
    <header className="titlebar" data-kemrit-drag-region="">
      <button type="button" className="titlebar-button" aria-label={sidebar_label} title={sidebar_label} onClick={toggle_sidebar}>
        <SidebarGlyph size={17} />
      </button>
      <button
        type="button"
        className={`titlebar-button${pinned ? ' is-on' : ''}`}
        aria-label={pin_label}
        title={pin_title}
        aria-pressed={pinned}
        onClick={toggle_pin}
      >
        <PinGlyph size={17} filled={pinned} />
      </button>
    </header>
  );
}
