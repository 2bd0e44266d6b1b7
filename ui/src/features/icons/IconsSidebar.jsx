import { useRef } from 'react';
import { format_count } from '../../lib/format.js';
import { ClockGlyph, GridGlyph, PlusGlyph, StarGlyph } from '../../shared/glyphs.jsx';
import { use_on_data_restored } from '../../shared/data_restore.js';
import { pick, translate } from '../../shared/language.js';
import LibraryLogo, { featured_label } from '../../shared/LibraryLogo.jsx';
import SidebarEntryName from '../../shared/SidebarEntryName.jsx';
import { storage_keys } from '../../shared/storage_keys.js';
import { use_drag_order } from '../../shared/use_drag_order.js';
import { focused_entry_of_list, is_menu_key } from '../../shared/menu_key.js';
import { clamp_menu, SET_MENU_HEIGHT } from './icons_logic.js';
import SetMenu from './SetMenu.jsx';

const set_key = (set) => set.prefix;

// The icons workspace's set sidebar. `browse`, `selection` and
// `sidebar_menu` are the workspace's state (use_icon_browse), `sets` the
// installed sets; `library_updates` the update status by prefix;
// `leave_projects()` closes the projects screen when an entry is chosen;
// `open_catalog()` and `open_rename(set, label)` open the catalog and the
// rename dialog.
export default function IconsSidebar({ language, browse, selection, sidebar_menu, sets, library_updates = {}, leave_projects, open_catalog, open_rename }) {
  const order = use_drag_order(storage_keys.icon_library_order.key, sets, set_key);
  // A restored backup brings its own order of sets.
  use_on_data_restored(() => order.reloadOrder());
  const list_ref = useRef(null);

  const all_count = sets.reduce((sum, set) => sum + (Number(set.count) || 0), 0);
  const updates = sets.filter((set) => library_updates[set.prefix] === 'available').length;
  const all_active = !browse.current_set && !browse.favorites_only && !browse.recent_mode;
  const entry_of = (prefix) => [...(list_ref.current?.querySelectorAll('[data-prefix]') ?? [])].find((e) => e.dataset.prefix === prefix);

  const choose = (mode) => {
    leave_projects();
    browse.show_mode(mode);
  };

  const menu_at = (set, x, y) => sidebar_menu.set_menu({ set, ...clamp_menu(x, y, window.innerWidth, window.innerHeight, SET_MENU_HEIGHT) });
  // Opened from the keyboard: at the entry's right edge and vertical middle.
  const menu_beside = (entry, set) => {
    const box = entry.getBoundingClientRect();
    menu_at(set, box.right, box.top + box.height / 2);
  };
  const open_menu = (event, set) => {
    event.preventDefault();
    if (event.clientX === 0 && event.clientY === 0) menu_beside(event.currentTarget, set);
    else menu_at(set, event.clientX, event.clientY);
  };
  const menu_key = (event, set) => {
    if (!is_menu_key(event)) return;
    event.preventDefault();
    menu_beside(event.currentTarget, set);
  };
  // The key's own contextmenu event, when it reaches the list instead.
  const list_menu = (event) => {
    const entry = focused_entry_of_list(event, '.sidebar-set');
    const set = entry && sets.find((s) => s.prefix === entry.dataset.prefix);
    if (!set) return;
    event.preventDefault();
    menu_beside(entry, set);
  };

  return (
    <div className="icons-sidebar">
      <div className="sidebar-head">
        <h2 className="sidebar-heading">{translate(language, '图标库')}</h2>
        <button
          type="button"
          className="icon-button"
          aria-label={translate(language, '添加图标库')}
          title={translate(language, '添加图标库')}
          disabled={!open_catalog}
          onClick={() => open_catalog?.()}
        >
          <PlusGlyph size={17} />
        </button>
      </div>
      <div className="sidebar-entries">
        <button type="button" className={`sidebar-entry${all_active ? ' is-active' : ''}`} aria-current={all_active || undefined} onClick={() => choose({})}>
          <GridGlyph size={17} filled={all_active} />
          <SidebarEntryName text={translate(language, '全部图标')} />
          <span className="sidebar-count">{format_count(all_count)}</span>
        </button>
        <button
          type="button"
          className={`sidebar-entry${browse.recent_mode ? ' is-active' : ''}`}
          aria-current={browse.recent_mode || undefined}
          onClick={() => choose({ recent: true })}
        >
          <ClockGlyph size={17} filled={browse.recent_mode} />
          <SidebarEntryName text={translate(language, '最近使用')} />
        </button>
        <button
          type="button"
          className={`sidebar-entry${browse.favorites_only ? ' is-active' : ''}`}
          aria-current={browse.favorites_only || undefined}
          onClick={() => choose({ favorites: true })}
        >
          <StarGlyph size={17} filled={browse.favorites_only} />
          <SidebarEntryName text={translate(language, '我的收藏')} />
        </button>
      </div>
      <div className="sidebar-section">
        <span>{translate(language, '已安装')}</span>
        <span className={updates > 0 ? 'sidebar-section-updates' : ''}>{updates > 0 ? updates : sets.length}</span>
      </div>
      {sets.length === 0 ? (
        <p className="sidebar-empty">
          {pick(language, '添加一个图标库', 'Add an icon library')}
          <br />
          {pick(language, '开始建立你的收藏。', 'to start your collection.')}
        </p>
      ) : (
        <div className="sidebar-sets" ref={list_ref} data-focus-list="icon-sets" onContextMenu={list_menu}>
          {order.orderedItems.map((set) => {
            const label = featured_label(set.prefix) ?? set.name;
            const update = library_updates[set.prefix] === 'available';
            const active = browse.current_set === set.prefix && !browse.favorites_only && !browse.recent_mode;
            const count = format_count(set.count);
            return (
              <button
                key={set.prefix}
                type="button"
                data-prefix={set.prefix}
                data-focus-key={set.prefix}
                className={`sidebar-entry sidebar-set ${order.itemClass(set.prefix)}${active ? ' is-active' : ''}`.trim()}
                aria-current={active || undefined}
                title={`${label} · ${count} 个图标${update ? ' · 有更新' : ''}`}
                draggable
                onDragStart={(event) => order.onDragStart(event, set.prefix)}
                onDragOver={(event) => order.onDragOver(event, set.prefix)}
                onDrop={(event) => order.onDrop(event, set.prefix)}
                onDragEnd={order.onDragEnd}
                onClick={() => choose({ set: set.prefix })}
                onContextMenu={(event) => open_menu(event, set)}
                onKeyDown={(event) => menu_key(event, set)}
              >
                <LibraryLogo prefix={set.prefix} />
                <span className="sidebar-entry-name">{label}</span>
                {update ? <span className="update-badge">{translate(language, '有更新')}</span> : <span className="sidebar-count">{count}</span>}
              </button>
            );
          })}
        </div>
      )}
      {sidebar_menu.menu && (
        <SetMenu
          language={language}
          browse={browse}
          selection={selection}
          close={() => sidebar_menu.set_menu(null)}
          open_rename={open_rename}
          menu={sidebar_menu.menu}
          entry_of={entry_of}
        />
      )}
    </div>
  );
}
