import './illustrations.css';
import { useRef } from 'react';
import { begin_svg_drag_out, drag_click_suppressed } from '../../shared/drag_out.js';
import { CheckGlyph } from '../../shared/glyphs.jsx';
import { translate } from '../../shared/language.js';
import { is_menu_key } from '../../shared/menu_key.js';
import IllustrationDetail from './IllustrationDetail.jsx';
import IllustrationMenu from './IllustrationMenu.jsx';
import IllustrationsMain from './IllustrationsMain.jsx';
import IllustrationsSidebar from './IllustrationsSidebar.jsx';
import ImportTargetDialog from './ImportTargetDialog.jsx';
import RemoveConfirm from './RemoveConfirm.jsx';
import RenameSeriesDialog from './RenameSeriesDialog.jsx';
import { use_illustration_actions } from './use_illustration_actions.js';
import { use_illustration_import } from './use_illustration_import.js';
import { use_illustration_keys } from './use_illustration_keys.js';
import { use_illustration_menus } from './use_illustration_menus.js';
import { use_illustration_notice } from './use_illustration_notice.js';
import { use_illustration_paging } from './use_illustration_paging.js';
import { use_illustration_svg } from './use_illustration_svg.js';
import { use_illustrations_state } from './use_illustrations_state.js';

// The illustrations workspace: its sidebar, the searchable and paged grid of
// the catalog's packs and the user's imported series, and the detail of the
// selected illustration. `render_projects` (while the projects workspace is
// open in this mode) fills the main column instead of the grid;
// `browse_for_project` takes the mode chosen on a project page;
// `place_record` keeps where the user was while the view is away;
// `dialog_open` holds the view's keys back.
export default function IllustrationsView({
  language,
  place_record,
  leave_projects,
  add_to_project,
  show_projects,
  browse_for_project,
  project_context,
  dialog_open,
  render_projects,
  on_trash_changed,
}) {
  const projects_shown = Boolean(render_projects);
  const { place, data, listing, banner, names, selection, focus, moves } = use_illustrations_state({ place_record, leave_projects });
  const { selected, selected_series } = selection;
  const scroll_ref = useRef(null);
  use_illustration_paging({ place, data, listing, selected, edge_focus: focus.edge_focus, scroll_ref });
  const notice = use_illustration_notice();
  const svg = use_illustration_svg(selected);
  const actions = use_illustration_actions({ selection, data, set_error: banner.set_error, svg, notify: notice.notify, add_to_project });
  const menus = use_illustration_menus({ language, place, data, names, set_selected: selection.set_selected, notify: notice.notify, on_trash_changed });
  const picked = use_illustration_import({
    language,
    place,
    data,
    order: listing.order,
    renames: names.renames,
    choose: moves.choose,
    set_error: banner.set_error,
    notify: notice.notify,
  });
  use_illustration_keys({ place, pages: listing.pages, selection, focus, paused: projects_shown || dialog_open });

  // Stable for the memoised cards, always calling the latest handlers.
  const card_actions = useRef(null);
  card_actions.current = {
    mouse_down(event, item) {
      begin_svg_drag_out(event, () => svg.drag_payload(item));
    },
    click(event, item) {
      if (drag_click_suppressed()) return;
      selection.chosen_card.current = event.currentTarget;
      selection.set_selected(item);
      if (event.detail === 0) requestAnimationFrame(() => document.querySelector('[data-illustration-collapse]')?.focus());
    },
    context_menu(event, item) {
      menus.open_menu(event, { kind: 'item', item });
    },
    key_down(event, item) {
      if (is_menu_key(event)) {
        event.preventDefault();
        menus.open_menu(event, { kind: 'item', item }, true);
      }
    },
  };

  let active = null;
  if (!projects_shown) active = place.favorites_only ? 'favorites' : (place.series ?? 'all');

  const license_line = (() => {
    if (!selected_series) return '';
    const name = translate(language, selected_series.shown_name);
    return selected_series.license ? `${name} · ${selected_series.license}` : name;
  })();

  const search_tag = (tag) => {
    place.set_query(tag);
    place.set_page(0);
    selection.set_selected(null);
  };

  const main_body = projects_shown ? (
    render_projects(
      () => moves.choose({ favorites: true }),
      (mode) => {
        place.set_query('');
        moves.show_all();
        browse_for_project(mode);
      },
    )
  ) : (
    <IllustrationsMain
      language={language}
      place={place}
      data={data}
      listing={listing}
      banner={banner}
      selected_id={selected?.id ?? null}
      focus={focus}
      moves={moves}
      scroll_ref={scroll_ref}
      card_actions={card_actions}
      show_projects={show_projects}
    />
  );

  return (
    <>
      <aside className="library-sidebar">
        <IllustrationsSidebar
          language={language}
          order={listing.order}
          counts={listing.counts}
          all_count={listing.items.length}
          favorites_count={listing.favorites_count}
          active={active}
          importing={picked.importing}
          can_import={Boolean(data.catalog)}
          file_input={picked.file_input}
          import_button={picked.import_button}
          pick_files={picked.pick_files}
          choose={moves.choose}
          open_rename={menus.open_rename}
          open_menu={menus.open_menu}
        />
      </aside>
      <div className="workspace">
        {main_body}
        {!projects_shown && selected && selected_series && (
          <IllustrationDetail
            language={language}
            item={selected}
            license_line={license_line}
            favorite={data.favorites.has(selected.id)}
            favorites_loaded={data.favorites_loaded}
            busy={actions.busy}
            svg={svg}
            browse_bar={project_context ?? null}
            actions={{ ...actions, collapse: selection.collapse, notify: notice.notify, search_tag }}
          />
        )}
      </div>
      {notice.text && (
        <div ref={notice.ref} className="toast illustrations-notice" role="status">
          <CheckGlyph size={16} />
          <span className="toast-text">{notice.text}</span>
        </div>
      )}
      {menus.menu && (
        <IllustrationMenu
          language={language}
          menu={menus.menu}
          close={menus.close_menu}
          rename={(target) => menus.open_rename(target.series)}
          remove={menus.ask_removal}
        />
      )}
      {menus.confirm && (
        <RemoveConfirm
          language={language}
          target={menus.confirm.target}
          name={menus.name_of_target(menus.confirm.target)}
          remove={menus.remove}
          close={menus.close_confirm}
        />
      )}
      {menus.renaming && <RenameSeriesDialog language={language} shown_name={menus.renaming.shown_name} save={menus.save_rename} close={menus.close_rename} />}
      {picked.files && (
        <ImportTargetDialog
          language={language}
          count={picked.files.length}
          chips={picked.chips}
          preset={picked.preset}
          resolve={picked.resolve}
          importing={picked.importing}
          confirm={picked.run_import}
          close={picked.close}
        />
      )}
    </>
  );
}
