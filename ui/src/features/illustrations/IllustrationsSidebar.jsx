import { FolderGlyph, OpenFolderGlyph, PictureGlyph, RefreshGlyph, StarGlyph, UploadGlyph } from '../../shared/glyphs.jsx';
import { shell_present } from '../../shared/invoke_native.js';
import { pick, translate } from '../../shared/language.js';
import { focused_entry_of_list, is_menu_key } from '../../shared/menu_key.js';
import SidebarEntryName from '../../shared/SidebarEntryName.jsx';

// The sidebar of the illustrations: import, all, favourites and the series
// in the user's order.
export default function IllustrationsSidebar({
  language,
  order,
  counts,
  all_count,
  favorites_count,
  active,
  importing,
  can_import,
  file_input,
  import_button,
  pick_files,
  choose,
  open_rename,
  open_menu,
}) {
  const tooltip = (name) =>
    pick(language, `${name}（拖拽排序 · 双击或右键重命名）`, `${name} (Drag to reorder · Double-click or right-click to rename)`);

  // The context-menu key and Shift+F10 open the menu under the entry.
  const on_key = (event, series) => {
    if (!is_menu_key(event)) return;
    event.preventDefault();
    open_menu(event, { kind: 'series', series }, true);
  };
  // The key's own contextmenu event, when it reaches the list instead.
  const list_menu = (event) => {
    const entry = focused_entry_of_list(event, '.sidebar-set');
    const series = entry && order.orderedItems.find((s) => s.id === entry.dataset.series);
    if (!series) return;
    event.preventDefault();
    open_menu(event, { kind: 'series', series }, true, entry);
  };

  return (
    <nav className="illustrations-sidebar" aria-label="插画库导航">
      <div className="sidebar-head">
        <h2 className="sidebar-heading">{translate(language, '插画库')}</h2>
      </div>
      <button
        ref={import_button}
        type="button"
        className="secondary-button import-button"
        disabled={!shell_present || importing || !can_import}
        onClick={() => file_input.current?.click()}
      >
        {importing ? <RefreshGlyph size={15} className="spin" /> : <UploadGlyph size={15} />}
        {translate(language, importing ? '处理中…' : '导入 SVG')}
      </button>
      <input
        ref={file_input}
        type="file"
        className="illustrations-file-input"
        tabIndex={-1}
        aria-hidden="true"
        multiple
        accept=".svg,image/svg+xml"
        onChange={(event) => pick_files(event.currentTarget)}
      />
      <div className="sidebar-entries">
        <button
          type="button"
          className={`sidebar-entry${active === 'all' ? ' is-active' : ''}`}
          aria-current={active === 'all' || undefined}
          onClick={() => choose({})}
        >
          <PictureGlyph size={17} filled={active === 'all'} />
          <SidebarEntryName text={translate(language, '全部插画')} />
          <span className="sidebar-count">{all_count}</span>
        </button>
        <button
          type="button"
          className={`sidebar-entry${active === 'favorites' ? ' is-active' : ''}`}
          aria-current={active === 'favorites' || undefined}
          onClick={() => choose({ favorites: true })}
        >
          <StarGlyph size={17} filled={active === 'favorites'} />
          <SidebarEntryName text={translate(language, '我的收藏')} />
          <span className="sidebar-count">{favorites_count}</span>
        </button>
      </div>
      <div className="sidebar-section">
        <span>{translate(language, '插画系列')}</span>
        <span>{order.orderedItems.length}</span>
      </div>
      <div className="sidebar-sets" data-focus-list="illustration-series" onContextMenu={list_menu}>
        {order.orderedItems.map((series) => {
          const current = active === series.id;
          const name = translate(language, series.shown_name);
          return (
            <button
              key={series.id}
              type="button"
              data-series={series.id}
              data-focus-key={series.id}
              className={`sidebar-entry sidebar-set ${order.itemClass(series.id)}${current ? ' is-active' : ''}`.trim()}
              aria-current={current || undefined}
              title={tooltip(name)}
              draggable
              onDragStart={(event) => order.onDragStart(event, series.id)}
              onDragOver={(event) => order.onDragOver(event, series.id)}
              onDrop={(event) => order.onDrop(event, series.id)}
              onDragEnd={order.onDragEnd}
              onClick={() => choose({ series: series.id })}
              onDoubleClick={() => open_rename(series)}
              onContextMenu={(event) => open_menu(event, { kind: 'series', series })}
              onKeyDown={(event) => on_key(event, series)}
            >
              {current ? <OpenFolderGlyph size={17} filled /> : <FolderGlyph size={17} />}
              <span className="sidebar-entry-name">{name}</span>
              <span className="sidebar-count">{counts.get(series.id) ?? 0}</span>
            </button>
          );
        })}
      </div>
    </nav>
  );
}
