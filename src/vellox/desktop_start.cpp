#include "vellox/desktop_start.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <optional>

#include "context/context.h"
#include "downloads/hosts.h"
#include "main/dispatcher.h"
#include "main/instance.h"
#include "main/paths.h"
#include "main/setup.h"
#include "shell/app.h"

namespace kemrit::app {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;

[[noreturn]] void stop_start(const std::string& message) {
  std::cerr << message << std::endl;
  std::fflush(nullptr);
  _exit(101);
}

struct ContextJob {
  context::UiAssetTable table;
  std::optional<Result<context::Context>> result;
};

// The context is built on a thread of its own with an 8 MiB stack while the
// caller waits. Nothing built here needs that stack: generate_context parses
// the version and moves the asset table, about 10 KiB deep (measured on a
// pre-filled stack). The thread stays because the start is laid out that way,
// with its own failure ("unable to create thread with 8MiB stack", status 101).
Result<context::Context> build_context_on_thread(context::UiAssetTable table) {
  ContextJob job{std::move(table), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int started = pthread_create(
      &thread, &attr,
      +[](void* p) -> void* {
        auto* job = static_cast<ContextJob*>(p);
        job->result = context::build_context_thunk(std::move(job->table));
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (started != 0) stop_start("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  return std::move(*job.result);
}

}  // namespace

int run_desktop() {
  // A start that cannot have a window claims nothing (and makes no folder).
  if (auto display = shell::open_display(); !display) stop_start("Error starting Vellox: " + display.error());
  // One instance per data folder: a later start brings the running one's
  // window forward and ends here, before anything of its own is built. The
  // claim lives as long as the process (this function never returns).
  auto folder = app_data_dir();
  InstanceClaim claim = folder ? claim_data_folder(*folder) : InstanceClaim();
  if (!claim.note.empty()) std::cerr << claim.note << std::endl;
  if (claim.role == InstanceRole::shown) {
    std::fflush(nullptr);
    _exit(0);
  }
  if (claim.role == InstanceRole::silent) {
    stop_start("Error starting Vellox: Kemrit is already running with this data folder and did not answer");
  }

  auto builder = shell::make_builder();
  if (!builder) stop_start(builder.error());
  builder->second_start_listener = claim.listener.release();
  builder->site_root = std::string(downloads::kSiteRoot);
  builder->hooks.invoke = [](DesktopShell& shell, Call call) {
    return invoke_handler(desktop_app(shell), std::move(call));
  };
  builder->hooks.on_shortcut = [](DesktopShell& shell, const Shortcut& shortcut, bool pressed) {
    on_global_shortcut(desktop_app(shell), shortcut, pressed ? ShortcutState::pressed : ShortcutState::released);
  };
  builder->hooks.on_second_start = [](DesktopShell& shell) { show_main_window(desktop_app(shell)); };

  auto context = build_context_on_thread(context::embedded_ui_assets());
  if (!context) stop_start("Failed to create the generated application context: " + context.error());
  SetupInfo info{context->settings.product_name, context->settings.version_text};
  builder->hooks.setup = [info](DesktopShell& shell) { return setup_app(shell, desktop_app(shell), info); };

  auto application = shell::build_application(std::move(*builder), std::move(*context));
  if (!application) stop_start("Error starting Vellox: " + application.error());
  int status = (*application)->run();
  // Jobs still running must not hold the process: end it here.
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace kemrit::app
