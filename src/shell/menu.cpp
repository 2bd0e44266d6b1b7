// The application menu: one table gives each predefined item its action, its
// key and what it does here; the menu bar is drawn from the menu the setup
// step builds.
#include <string>

#include "shell/desktop.h"

namespace kemrit::shell {
namespace {

using Kind = app::MenuItemKind;

void edit(WindowEntry* entry, const char* command) {
  // Does nothing when there is no main window; otherwise the command acts on that view's current
  // selection.
  if (entry) webkit_web_view_execute_editing_command(entry->view, command);
}

void toggle_maximized(GtkWindow* window) {
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

struct MenuAction {
  Kind kind;
  const char* name;   // the action "app." + name
  // A GTK accelerator string such as "<Primary>q", which means Ctrl+Q on Linux.
  const char* accel;  // its key, or none
  // What it does; none: no Linux equivalent, and the item is insensitive.
  void (*run)(GtkDesktop&, WindowEntry* main);
};

// Only keys the page never uses: Ctrl+C, Ctrl+K and the other editing keys
// stay with the page and its web view.
constexpr MenuAction kMenuActions[] = {
    {Kind::kAbout, "about", nullptr,
     [](GtkDesktop& d, WindowEntry* e) {
       // With no main window the dialog has no parent. The name and version are copied into the
       // desktop by set_app_menu from the menu's about fields.
       gtk_show_about_dialog(e ? GTK_WINDOW(e->window) : nullptr, "program-name", d.about_name().c_str(), "version",
                             d.about_version().c_str(), nullptr);
     }},
    {Kind::kServices, "services", nullptr, nullptr},
    {Kind::kHide, "hide", nullptr,
     [](GtkDesktop&, WindowEntry* e) {
       if (e) gtk_widget_hide(e->window);
     }},
    {Kind::kHideOthers, "hide-others", nullptr, nullptr},
    {Kind::kShowAll, "show-all", nullptr, nullptr},
    {Kind::kQuit, "quit", "<Primary>q",
     [](GtkDesktop& d, WindowEntry*) { g_application_quit(G_APPLICATION(d.gtk_app())); }},
    {Kind::kCloseWindow, "close-window", "<Primary>w",
     [](GtkDesktop&, WindowEntry* e) {
       if (e) gtk_window_close(GTK_WINDOW(e->window));
     }},
    {Kind::kUndo, "undo", nullptr, [](GtkDesktop&, WindowEntry* e) { edit(e, WEBKIT_EDITING_COMMAND_UNDO); }},
    {Kind::kRedo, "redo", nullptr, [](GtkDesktop&, WindowEntry* e) { edit(e, WEBKIT_EDITING_COMMAND_REDO); }},
    {Kind::kCut, "cut", nullptr, [](GtkDesktop&, WindowEntry* e) { edit(e, WEBKIT_EDITING_COMMAND_CUT); }},
    {Kind::kCopy, "copy", nullptr, [](GtkDesktop&, WindowEntry* e) { edit(e, WEBKIT_EDITING_COMMAND_COPY); }},
    {Kind::kPaste, "paste", nullptr, [](GtkDesktop&, WindowEntry* e) { edit(e, WEBKIT_EDITING_COMMAND_PASTE); }},
    {Kind::kSelectAll, "select-all", nullptr,
     [](GtkDesktop&, WindowEntry* e) { edit(e, WEBKIT_EDITING_COMMAND_SELECT_ALL); }},
    {Kind::kToggleFullScreen, "fullscreen", "F11",
     [](GtkDesktop&, WindowEntry* e) {
       if (!e) return;
       GtkWindow* window = GTK_WINDOW(e->window);
       GdkWindow* gdk = gtk_widget_get_window(e->window);
       // The state is read from the GDK window; a window without one (not realized) counts as not
       // full screen.
       if (gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN)) {
         gtk_window_unfullscreen(window);
       } else {
         gtk_window_fullscreen(window);
       }
     }},
    {Kind::kMinimize, "minimize", "<Primary>m",
     [](GtkDesktop&, WindowEntry* e) {
       if (e) gtk_window_iconify(GTK_WINDOW(e->window));
     }},
    {Kind::kZoom, "zoom", nullptr,
     [](GtkDesktop&, WindowEntry* e) {
       if (e) toggle_maximized(GTK_WINDOW(e->window));
     }},
    {Kind::kBringAllToFront, "bring-to-front", nullptr,
     [](GtkDesktop&, WindowEntry* e) {
       if (e) gtk_window_present(GTK_WINDOW(e->window));
     }},
};

// A linear search that returns the first match, or nullptr for a kind the table lacks.
const MenuAction* action_of(Kind kind) {
  for (const MenuAction& action : kMenuActions) {
    if (action.kind == kind) return &action;
  }
  return nullptr;
}

struct ActionData {
  GtkDesktop* desktop;
  const MenuAction* action;
};

}  // namespace

Result<void> GtkDesktop::set_app_menu(const app::AppMenu& menu) {
  for (const MenuAction& entry : kMenuActions) {
    GObjectPtr<GSimpleAction> action(g_simple_action_new(entry.name, nullptr));
    // Entries without `run` are added disabled, so their menu items appear greyed out.
    g_simple_action_set_enabled(action.get(), entry.run != nullptr);
    auto activate = +[](GSimpleAction*, GVariant*, gpointer p) {
      auto* data = static_cast<ActionData*>(p);
      // The main window is looked up at activation time and can be null; every `run` in the table
      // checks for that.
      data->action->run(*data->desktop, data->desktop->main_window());
    };
    // The closure's destroy notify deletes the ActionData when the handler is disconnected, for
    // example when the action is finalized.
    g_signal_connect_data(
        action.get(), "activate", G_CALLBACK(activate), new ActionData{this, &entry},
        +[](gpointer p, GClosure*) { delete static_cast<ActionData*>(p); }, GConnectFlags(0));
    g_action_map_add_action(G_ACTION_MAP(app_.get()), G_ACTION(action.get()));
    if (entry.accel) {
      const gchar* accels[] = {entry.accel, nullptr};
      // For example, "app.quit" is bound to Ctrl+Q.
      gtk_application_set_accels_for_action(app_.get(), (std::string("app.") + entry.name).c_str(), accels);
    }
  }

  GObjectPtr<GMenu> top(g_menu_new());
  for (const app::Submenu& sub : menu.submenus) {
    GObjectPtr<GMenu> submenu(g_menu_new());
    GObjectPtr<GMenu> section(g_menu_new());
    for (const app::MenuItem& item : sub.items) {
      // A separator closes the current section and opens a new one; items A, separator, B give two
      // sections.
      if (item.kind == Kind::kSeparator) {
        g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(section.get()));
        section.reset(g_menu_new());
        continue;
      }
      const MenuAction* action = action_of(item.kind);
      // On failure the actions are already registered, but menu_model_, the about fields and the
      // menu bars stay as they were.
      if (!action) return fail("unknown menu item " + item.text);
      g_menu_append(section.get(), item.text.c_str(), (std::string("app.") + action->name).c_str());
    }
    // The last section is appended even if it is empty.
    g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(section.get()));
    g_menu_append_submenu(top.get(), sub.title.c_str(), G_MENU_MODEL(submenu.get()));
  }
  menu_model_ = std::move(top);
  about_name_ = menu.about_name;
  about_version_ = menu.about_version;

  // Rebuilds the bar in every existing window so it reflects the new menu.
  for (auto& [label, entry] : windows_) add_menu_bar(*entry);
  return {};
}

void GtkDesktop::add_menu_bar(WindowEntry& entry) {
  // Removes the previous bar first, so calling this more than once never stacks bars.
  gtk_container_foreach(
      GTK_CONTAINER(entry.menu_box), +[](GtkWidget* w, gpointer) { gtk_widget_destroy(w); }, nullptr);
  GtkWidget* bar = gtk_menu_bar_new_from_model(G_MENU_MODEL(menu_model_.get()));
  gtk_box_pack_start(GTK_BOX(entry.menu_box), bar, FALSE, FALSE, 0);
  gtk_widget_show_all(entry.menu_box);
  // Keep the page at its configured size below the menu bar.
  int natural = 0;
  gtk_widget_get_preferred_height(bar, nullptr, &natural);
  // Requires at least one configured window; every window is sized from the first window's
  // settings.
  const context::WindowSettings& ws = context_.settings.windows.front();
  // For example, 800×600 settings with a 30-pixel bar give an 800×630 window.
  gtk_window_resize(GTK_WINDOW(entry.window), ws.width, ws.height + natural);
}

}  // namespace kemrit::shell
