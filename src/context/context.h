#pragma once
// The desktop application's fixed configuration and its embedded web files.
// Built once per desktop start, before the window exists; never changed.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/app_names.h"
#include "common/result.h"

namespace kemrit::context {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // after "-", empty when none
  std::string build;  // after "+", empty when none
};

// major.minor.patch with an optional "-pre-release" and "+build" part.
Result<SemVer> parse_semver(std::string_view text);

struct WindowSettings {
  std::string label = std::string(kMainWindowLabel);
  std::string title = "Kemrit";
  std::string page = "index.html";
  int width = 1280;
  int height = 820;
  int min_width = 900;
  int min_height = 600;
  bool overlay_title_bar = true;  // the page draws beneath; window buttons float over its top-left corner
  bool title_hidden = true;
  bool accepts_file_drops = true;
  bool always_on_top = false;
};

struct AppSettings {
  std::string product_name;
  std::string version_text;
  SemVer version;
  std::string identifier;
  std::string package_name;
  std::vector<WindowSettings> windows;
  std::string content_security_policy;
  std::vector<std::string> bundle_icons;
};

// The embedded web files, keyed by absolute path, each one Brotli stream; the
// script hashes for the content security policy; per-page hash lists.
struct UiAssetTable {
  std::unordered_map<std::string_view, std::string_view> files;
  std::vector<std::string> script_hashes;
  std::map<std::string, std::vector<std::string>, std::less<>> page_hashes;
};

// The table of the web files built into this executable.
UiAssetTable embedded_ui_assets();

// How the shell reads the web files.
class AssetProvider {
 public:
  explicit AssetProvider(UiAssetTable table) : table_(std::move(table)) {}
  // The file's bytes, expanded afresh; none for an unknown path (compared
  // byte for byte) or a damaged stream.
  std::optional<std::string> get(std::string_view path) const;
  // Every (path, stored bytes) pair.
  std::vector<std::pair<std::string_view, std::string_view>> iterate() const;
  // The table's script hashes followed by those listed for the page.
  std::vector<std::string> csp_hashes(std::string_view page_path) const;

 private:
  UiAssetTable table_;
};

// Expands one Brotli stream; none when it is damaged or ends early.
std::optional<std::string> brotli_expand(std::string_view stored);

// The shell facilities ("plugin:" + family + "|" + command) that the page
// uses, the only ones it may call; every other shell command is refused. The
// shell's bridge serves exactly these (its table is checked against this list
// when it is compiled).
inline constexpr std::string_view kShellFacilities[] = {
    "plugin:dialog|open",
    "plugin:dialog|save",
    "plugin:fs|write_file",
    "plugin:fs|write_text_file",
    "plugin:clipboard-manager|write_text",
    "plugin:clipboard-manager|write_image",
    "plugin:image|new",
    "plugin:event|listen",
    "plugin:event|unlisten",
    "plugin:window|start_dragging",
    "plugin:window|internal_toggle_maximize",
};

// Shell facilities that the page may call, and the windows that may call
// them. The program's own commands are not subject to it.
struct CommandAllowList {
  std::vector<std::string> commands;
  std::vector<std::string> windows;
  bool allows(std::string_view command, std::string_view window_label) const;
};

struct Context {
  AppSettings settings;
  AssetProvider assets;
  CommandAllowList allow_list;
};

// Assembles the context around the table; fails only if the fixed version
// text does not parse.
Result<Context> generate_context(UiAssetTable table);
// What the context-building thread runs.
Result<Context> build_context_thunk(UiAssetTable table);

}  // namespace kemrit::context
