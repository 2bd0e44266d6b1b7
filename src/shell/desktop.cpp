// The desktop application's start: the builder with its invoke key, the
// toolkit, the application object and its event loop, and the setup step once
// the loop is ready.
#include "shell/desktop.h"

#include <keybinder.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "common/app_names.h"
#include "common/embedded.h"
#include "shell/reports.h"

KEMRIT_DECLARE_EMBEDDED(shell_bridge_js)
KEMRIT_DECLARE_EMBEDDED(shell_icon_png)

namespace kemrit::shell {
namespace {

GThread* g_main_thread = nullptr;

// The family of GTK's interface font ("Cantarell 11" gives "Cantarell");
// empty when the setting is unset.
std::string interface_font_family() {
  gchar* setting = nullptr;
  if (GtkSettings* settings = gtk_settings_get_default()) g_object_get(settings, "gtk-font-name", &setting, nullptr);
  GStrPtr name(setting);
  if (!name) return {};
  FontDescriptionPtr font(pango_font_description_from_string(name.get()));
  const char* family = pango_font_description_get_family(font.get());
  return family ? family : "";
}

// The path the kernel reports for this process; empty when it cannot be read.
std::string running_executable() {
  std::string path(4096, '\0');
  for (;;) {
    ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < path.size()) {
      path.resize(static_cast<std::size_t>(n));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// Tests drive the real application through WebDriver; only they set this.
bool automation_requested() {
  const char* value = std::getenv("KEMRIT_TEST_AUTOMATION");
  return value && std::string_view(value) == "1";
}

}  // namespace

void run_on_main_thread(std::function<void()> task) {
  if (g_thread_self() == g_main_thread) {
    task();
    return;
  }
  auto* heap = new std::function<void()>(std::move(task));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      +[](gpointer p) {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      heap, +[](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

GObjectPtr<GdkPixbuf> app_icon_pixbuf() {
  std::string_view png = KEMRIT_EMBEDDED(shell_icon_png);
  GObjectPtr<GInputStream> stream(
      g_memory_input_stream_new_from_data(png.data(), static_cast<gssize>(png.size()), nullptr));
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_new_from_stream(stream.get(), nullptr, nullptr));
}

Result<Builder> make_builder() {
  unsigned char bytes[32];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(std::string("cannot read the system's entropy source: ") + std::strerror(errno));
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  Builder builder;
  for (unsigned char b : bytes) {
    builder.invoke_key += kHex[b >> 4];
    builder.invoke_key += kHex[b & 15];
  }
  return builder;
}

GtkDesktop::GtkDesktop(Builder builder, context::Context context, bool automation)
    : builder_(std::move(builder)), context_(std::move(context)), automation_(automation) {
  g_main_thread = g_thread_self();
  start_script_ = start_script(KEMRIT_EMBEDDED(shell_bridge_js), builder_.invoke_key,
                               PageFacts{running_executable(), builder_.site_root, interface_font_family()});
  std::vector<std::string> hashes = context_.assets.csp_hashes("/index.html");
  hashes.push_back(script_hash(start_script_));
  csp_ = csp_header(context_.settings.content_security_policy, hashes);

  app_.reset(gtk_application_new(nullptr, G_APPLICATION_NON_UNIQUE));
  g_signal_connect(app_.get(), "activate",
                   G_CALLBACK(+[](GtkApplication*, gpointer self) { static_cast<GtkDesktop*>(self)->on_activate(); }),
                   this);

  web_context_.reset(webkit_web_context_new());
  register_scheme(*this, web_context_.get());
  // The page starts loading (its web process starting) while the rest of the
  // application starts; the window that shows it is made when the loop is ready.
  prepared_main_ = make_view(false);
  std::string uri = std::string(kOrigin) + "/" + context_.settings.windows.front().page;
  webkit_web_view_load_uri(prepared_main_->view, uri.c_str());
  if (automation_) {
    webkit_web_context_set_automation_allowed(web_context_.get(), TRUE);
    auto started = +[](WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
      auto* desktop = static_cast<GtkDesktop*>(self);
      AppInfoPtr info(webkit_application_info_new());
      webkit_application_info_set_name(info.get(), desktop->context().settings.product_name.c_str());
      const auto& v = desktop->context().settings.version;
      webkit_application_info_set_version(info.get(), v.major, v.minor, v.patch);
      webkit_automation_session_set_application_info(session, info.get());
      auto create = +[](WebKitAutomationSession*, gpointer self) {
        return GTK_WIDGET(static_cast<GtkDesktop*>(self)->create_window(std::string(kMainWindowLabel), true));
      };
      g_signal_connect(session, "create-web-view", G_CALLBACK(create), self);
    };
    g_signal_connect(web_context_.get(), "automation-started", G_CALLBACK(started), this);
  }
}

GtkDesktop::~GtkDesktop() = default;

int GtkDesktop::run() { return g_application_run(G_APPLICATION(app_.get()), 0, nullptr); }

void GtkDesktop::on_activate() {
  if (WindowEntry* entry = main_window()) {
    gtk_window_present(GTK_WINDOW(entry->window));
    return;
  }
  create_window(std::string(kMainWindowLabel), false);
  if (builder_.hooks.setup) {
    if (auto done = builder_.hooks.setup(*this); !done) {
      std::cerr << "Failed to setup app: error encountered during setup hook: " << done.error() << std::endl;
      std::fflush(nullptr);
      _exit(101);
    }
  }
  serve_second_starts();
  report("setup done");
}

Result<void> open_display() {
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return fail(std::string("cannot open display: ") + (display ? display : ""));
  }
  return {};
}

Result<std::unique_ptr<Application>> build_application(Builder builder, context::Context context) {
  if (auto opened = open_display(); !opened) return fail(std::move(opened.error()));
  g_set_prgname("kemrit");
  // Made first: the page starts loading (its web process starting) while the
  // rest of the set-up below runs.
  std::unique_ptr<Application> desktop(new GtkDesktop(std::move(builder), std::move(context), automation_requested()));
  // The overlaid title bar takes no room; the window buttons float over the page.
  GObjectPtr<GtkCssProvider> css(gtk_css_provider_new());
  gtk_css_provider_load_from_data(
      css.get(),
      ".kemrit-no-titlebar { min-height: 0; padding: 0; margin: 0; border: none; box-shadow: none; background: none; }"
      " .kemrit-window-buttons button { min-height: 20px; min-width: 20px; padding: 1px; border: none; }",
      -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css.get()),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The window's icon, and the About panel's.
  if (auto icon = app_icon_pixbuf()) gtk_window_set_default_icon(icon.get());
  report_dialogs_and_menus();
  keybinder_init();
  // In the default (cooked) mode Shift combinations bind but never fire.
  keybinder_set_use_cooked_accelerators(FALSE);
  g_signal_connect(gdk_keymap_get_for_display(gdk_display_get_default()), "keys-changed",
                   G_CALLBACK(+[](GdkKeymap*, gpointer) { report("keymap changed"); }), nullptr);
  return desktop;
}

}  // namespace kemrit::shell
