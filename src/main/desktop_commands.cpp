// Desktop integration: the global shortcut and its saved preset, SVG
// drag-out, opening the product's pages, and the window commands.
#include <spawn.h>
#include <sys/wait.h>

#include <array>
#include <future>
#include <mutex>
#include <vector>

#include "common/app_names.h"
#include "common/files.h"
#include "common/text.h"
#include "main/commands.h"
#include "main/paths.h"

extern char** environ;

namespace kemrit::app {

namespace {

constexpr std::string_view kDefaultPreset = "alt+space";
constexpr std::array<std::string_view, 4> kPresets = {"alt+space", "alt+i", "cmd+shift+i", "off"};
constexpr std::string_view kMainWindow = kMainWindowLabel;
constexpr std::string_view kShortcutFile = "shortcut.txt";
// Far above the longest preset: a larger file is never one, and reading it
// whole would cost the start its size in time and memory.
constexpr std::size_t kMaxShortcutFileBytes = 4096;
constexpr std::size_t kMaxDragSvgBytes = 10'485'760;
constexpr std::size_t kMaxDragNameChars = 64;
// File names are at most 255 bytes; ".svg" takes four of them.
constexpr std::size_t kMaxDragNameBytes = 255 - 4;

// The program that opens a web page in the user's browser, found on PATH.
constexpr const char* kUrlOpener = "xdg-open";

std::optional<Shortcut> shortcut_of(std::string_view preset) {
  if (preset == "alt+space") return Shortcut{.alt = true, .code = "Space"};
  if (preset == "alt+i") return Shortcut{.alt = true, .code = "KeyI"};
  if (preset == "cmd+shift+i") return Shortcut{.super = true, .shift = true, .code = "KeyI"};
  return std::nullopt;
}

// A synchronous command that acts on the calling window: its label, or the
// call is rejected.
std::optional<std::string> calling_window(Task& task) {
  const std::string& label = task.call().window_label;
  if (label.empty() || !task.app().shell().has_window(label)) {
    task.reject("current webview is not a WebviewWindow");
    return std::nullopt;
  }
  return label;
}

std::string_view strip_suffixes(std::string_view s, std::string_view suffix) {
  while (s.ends_with(suffix)) s.remove_suffix(suffix.size());
  return s;
}

// Links opened earlier whose opener has ended by now are reaped here, so
// they do not stay behind as zombies while the application runs.
void reap_finished_openers(pid_t started) {
  static std::mutex mutex;
  static std::vector<pid_t> running;
  std::lock_guard lock(mutex);
  std::erase_if(running, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
  if (started > 0) running.push_back(started);
}

}  // namespace

bool is_shortcut_preset(std::string_view text) {
  for (auto preset : kPresets) {
    if (text == preset) return true;
  }
  return false;
}

std::optional<std::string> trim_saved_preset(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return std::string(text::trim(*text));
}

std::optional<std::string> is_supported_shortcut_preset(std::optional<std::string> text) {
  if (!text || !is_shortcut_preset(*text)) return std::nullopt;
  return text;
}

std::string default_shortcut_preset(std::optional<std::string> text) {
  return text ? std::move(*text) : std::string(kDefaultPreset);
}

std::string saved_shortcut_preset(const std::filesystem::path& data_dir) {
  // Missing, unreadable, no regular file (a folder or a named pipe of that
  // name, say), too large or not UTF-8: no text. A pipe would otherwise hold
  // the start, which reads it on the main thread, until something wrote to it.
  std::optional<std::string> saved;
  if (auto text = files::read_regular_file(data_dir / std::string(kShortcutFile), kMaxShortcutFileBytes);
      text && text::is_valid_utf8(*text)) {
    saved = std::move(*text);
  }
  return default_shortcut_preset(is_supported_shortcut_preset(trim_saved_preset(saved)));
}

Result<void> apply_shortcut_preset(App& app, std::string_view preset) {
  Shell& shell = app.shell();
  (void)shell.unregister_all_shortcuts();
  auto shortcut = shortcut_of(preset);
  if (!shortcut) return {};
  // Registration belongs to the main thread; from there it runs at once.
  auto done = std::make_shared<std::promise<Result<void>>>();
  auto registered = done->get_future();
  bool handed_over = shell.post_to_main_thread(
      [&shell, shortcut = *shortcut, done] { done->set_value(shell.register_shortcut(shortcut)); });
  if (!handed_over) return fail("快捷键注册失败：the main thread did not take the registration");
  auto result = registered.get();
  if (!result) return fail("快捷键注册失败：" + result.error());
  return {};
}

void on_global_shortcut(App& app, const Shortcut&, ShortcutState state) {
  if (state != ShortcutState::pressed) return;
  Shell& shell = app.shell();
  if (!shell.has_window(kMainWindow)) return;
  const bool visible = shell.window_is_visible(kMainWindow).value_or(false);
  const bool focused = shell.window_is_focused(kMainWindow).value_or(false);
  if (visible && focused) {
    (void)shell.window_hide(kMainWindow);
    return;
  }
  show_main_window(app);
  (void)shell.emit("focus-search", nullptr);
}

void show_main_window(App& app) {
  Shell& shell = app.shell();
  if (!shell.has_window(kMainWindow)) return;
  (void)shell.window_unminimize(kMainWindow);
  (void)shell.window_show(kMainWindow);
  (void)shell.window_set_focus(kMainWindow);
}

std::string drag_file_name(std::string_view name) {
  std::string_view base = text::trim(name);
  base = strip_suffixes(base, ".svg");
  base = strip_suffixes(base, ".SVG");
  std::vector<std::string> chars;
  std::size_t pos = 0;
  while (pos < base.size()) {
    const std::size_t start = pos;
    const char32_t c = text::next_code_point(base, pos);
    if (c == U'_' || text::is_alphabetic(c) || text::is_numeric(c)) {
      chars.emplace_back(base.substr(start, pos - start));
    } else {
      chars.emplace_back("-");
    }
  }
  std::size_t first = 0;
  std::size_t last = chars.size();
  while (first < last && chars[first] == "-") ++first;
  while (last > first && chars[last - 1] == "-") --last;
  if (first == last) return "icon";
  last = std::min(last, first + kMaxDragNameChars);
  std::string out;
  for (std::size_t i = first; i < last && out.size() + chars[i].size() <= kMaxDragNameBytes; ++i) out += chars[i];
  return out;
}

namespace commands {

void start_svg_drag(Task& task) {
  auto window = calling_window(task);
  if (!window) return;
  Args args = task.args();
  auto name = args.get<std::string>("name");
  auto svg = args.get<std::string>("svg");
  if (!args) return task.reject(args.error());

  if (text::trim(svg).empty() || svg.size() > kMaxDragSvgBytes) return task.reject("无效的 SVG 内容");
  auto written = write_drag_out_file(drag_file_name(name) + ".svg", svg);
  if (!written) return task.reject(written.error());
  std::error_code ec;
  auto path = std::filesystem::canonical(*written, ec);
  if (ec) path = *written;

  Shell& shell = task.app().shell();
  bool handed_over = shell.post_to_main_thread(
      [&shell, window = *window, path = path.string()] { shell.start_file_drag(window, path); });
  if (!handed_over) return task.reject("the main thread did not take the drag");
  task.resolve(write_null());
}

void get_global_shortcut(Task& task) {
  auto dir = app_data_dir();
  std::string preset = dir ? saved_shortcut_preset(*dir) : std::string(kDefaultPreset);
  task.answer(write_json_string(preset));
}

void set_global_shortcut(Task& task) {
  Args args = task.args();
  auto preset = args.get<std::string>("preset");
  if (!args) return task.reject(args.error());
  if (!is_shortcut_preset(preset)) return task.reject("不支持的快捷键预设");
  if (auto applied = apply_shortcut_preset(task.app(), preset); !applied) return task.reject(applied.error());
  if (auto dir = app_data_dir()) {
    // Saving is best effort: the shortcut is active either way.
    (void)files::write_file(*dir / std::string(kShortcutFile), preset);
  }
  task.resolve(write_null());
}

void open_external_url(Task& task) {
  Args args = task.args();
  auto url = args.get<std::string>("url");
  if (!args) return task.reject(args.error());
  if (!url.starts_with(kSiteUrlPrefix) && !url.starts_with(kMirrorUrlPrefix)) {
    return task.reject("仅支持打开Kemrit官网链接");
  }
  // An argument vector, never a shell: the url cannot become a command.
  std::string program = kUrlOpener;
  std::array<char*, 3> argv = {program.data(), url.data(), nullptr};
  pid_t pid = 0;
  int rc = ::posix_spawnp(&pid, kUrlOpener, nullptr, nullptr, argv.data(), environ);
  reap_finished_openers(rc == 0 ? pid : 0);
  if (rc != 0) return task.reject("无法打开浏览器：" + os_error_text(rc));
  task.resolve(write_null());
}

void set_always_on_top(Task& task) {
  auto window = calling_window(task);
  if (!window) return;
  Args args = task.args();
  auto pinned = args.get<bool>("pinned");
  if (!args) return task.reject(args.error());
  if (auto set = task.app().shell().window_set_always_on_top(*window, pinned); !set) {
    return task.reject("窗口置顶设置失败：" + set.error());
  }
  task.resolve(write_bool(pinned));
}

void hide_main_window(Task& task) {
  Shell& shell = task.app().shell();
  if (shell.has_window(kMainWindow)) (void)shell.window_hide(kMainWindow);
  task.resolve(write_null());
}

}  // namespace commands
}  // namespace kemrit::app
