#pragma once
// The shell's pure rules, kept apart from GTK so that tests can check them:
// the page's origin, MIME types, the policy header and the paths the page may
// write to.
#include <set>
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

// Paths that the user picked in this session's dialogs: files chosen in a
// save dialog, and folders chosen in an open dialog (their direct children).
class PickedPaths {
 public:
  void add_file(const std::string& path);
  void add_folder(const std::string& path);
  enum class Grant { kNone, kFile, kChildOfFolder };
  // Whether the page may write at `path`, and as what.
  Grant grant(std::string_view path) const;

 private:
  std::set<std::string, std::less<>> files_;
  std::set<std::string, std::less<>> folders_;
};

// Splits "a/b/c" into the folder "a/b" and the name "c" (lexically).
std::pair<std::string, std::string> split_parent(std::string_view path);

}  // namespace kemrit::shell
