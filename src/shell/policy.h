#pragma once
// The shell's pure rules, kept apart from GTK so that tests can check them:
// the page's origin, MIME types, the policy header and the paths the page may
// write to.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kemrit::shell {

inline constexpr std::string_view kScheme = "kemrit";
inline constexpr std::string_view kOrigin = "kemrit://localhost";

// True for a URI of the application's own origin ("kemrit://localhost/...").
bool is_own_origin(std::string_view uri);

// The Content-Type of a served file, by its extension.
std::string mime_type(std::string_view path);

// The policy header: the configured policy with a script rule that adds the
// given script hashes.
std::string csp_header(std::string_view policy, const std::vector<std::string>& hashes);

// "'sha256-" + Base64 of the SHA-256 digest + "'" of a script text.
std::string script_hash(std::string_view script);

// Paths that the user picked in a dialog, each granted to the action that
// asked for it: a file chosen in a save dialog, and the direct children of a
// folder chosen in an open dialog. A grant keeps the path as the dialog gave
// it (what the page writes to) and as resolved when it was picked (where the
// write goes, opened without following links). It ends with the action: a
// file's grant after its first write, any grant once it has gone unused for
// kIdleLimit (an export into a folder writes all its files in one go).
class PickedPaths {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kIdleLimit{60};

  void add_file(std::string_view picked, std::string resolved, Clock::time_point now);
  void add_folder(std::string_view picked, std::string resolved, Clock::time_point now);

  // Where a write at `path` goes: the resolved folder and the name in it.
  struct Target {
    enum class Kind { file, child_of_folder } kind;
    std::string folder;
    std::string name;
  };
  // The target of a write at `path`, if a live grant covers it.
  std::optional<Target> grant(std::string_view path, Clock::time_point now);
  // A write at `path` succeeded: a file's grant ends, a folder's is renewed.
  void written(std::string_view path, Clock::time_point now);

 private:
  struct Entry {
    std::string resolved;
    Clock::time_point last_use;
  };
  void drop_expired(Clock::time_point now);

  std::map<std::string, Entry, std::less<>> files_;
  std::map<std::string, Entry, std::less<>> folders_;
};

// Where a path picked in a dialog really is, symbolic links resolved: a file
// picked in a save dialog (itself when it exists, else its resolved folder and
// its name; a link whose target does not exist yet leads to that target), a
// folder picked in an open dialog. None when it cannot be resolved.
std::optional<std::string> resolve_picked_file(std::string path);
std::optional<std::string> resolve_picked_folder(const std::string& path);

// What the start-up script tells the page about this process: the running
// executable (the MCP snippet starts it with --mcp) and the product site that
// the native link allow-list opens.
struct PageFacts {
  std::string executable;
  std::string site_root;
  // The desktop's interface font family (as Pango writes it: one name, or
  // several separated by commas); empty when unknown.
  std::string system_font;
};

// The start-up script: the template with the invoke key and the facts (one
// JSON object, so that any path is escaped) in place of their markers.
std::string start_script(std::string_view script, std::string_view invoke_key, const PageFacts& facts);

// Splits "a/b/c" into the folder "a/b" and the name "c" (lexically).
std::pair<std::string, std::string> split_parent(std::string_view path);

}  // namespace kemrit::shell
