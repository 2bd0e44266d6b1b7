/*
 * Keeps the shell's rules that need no GTK: recognising the application's own origin, picking a
 * Content-Type by extension, building the policy header and script hashes with GLib's checksum and
 * Base64, filling the start-up script's markers, and resolving and granting paths the user picked.
 * Picked paths move in this order. resolve_picked_file or resolve_picked_folder turns the dialog's
 * path into a real one. PickedPaths::add_file or add_folder stores it with the caller's time.
 * grant maps a later write path to a resolved folder and name. written then ends or renews that
 * grant. Only grant prunes expired entries.
 */
#include "shell/policy.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <utility>

#include "shell/owned.h"

namespace kemrit::shell {
namespace {

// realpath with a null buffer allocates its result, which Freer<std::free> releases. On failure
// this returns none and leaves realpath's errno, which resolve_picked_file reads next.
std::optional<std::string> real_path(const std::string& path) {
  std::unique_ptr<char, Freer<std::free>> resolved(::realpath(path.c_str(), nullptr));
  if (!resolved) return std::nullopt;
  return std::string(resolved.get());
}

// A lone "/" is kept, so the root never becomes empty; "/a/b//" becomes "/a/b".
std::string_view strip_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

bool is_own_origin(std::string_view uri) {
  // The origin followed by the path's "/": "kemrit://localhost.evil/" or
  // "kemrit://localhost:1/" are other origins.
  return uri.size() > kOrigin.size() && uri.substr(0, kOrigin.size()) == kOrigin && uri[kOrigin.size()] == '/';
}

std::string mime_type(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTypes = {{
      {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
      {".css", "text/css"},          {".json", "application/json"}, {".map", "application/json"},
      {".svg", "image/svg+xml"},     {".png", "image/png"},         {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},        {".jpeg", "image/jpeg"},       {".gif", "image/gif"},
      {".webp", "image/webp"},       {".avif", "image/avif"},       {".woff", "font/woff"},
      {".woff2", "font/woff2"},      {".ttf", "font/ttf"},          {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  // A dot counts only after the last slash: "/v1.2/readme" gets "application/octet-stream", while
  // "/img/Logo.PNG" lowercases to ".png" and gets "image/png".
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string ext(path.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [suffix, type] : kTypes) {
      if (ext == suffix) return std::string(type);
    }
  }
  return "application/octet-stream";
}

// With policy "default-src 'self'" and one hash H, the result is "default-src 'self'; script-src
// 'self' H"; with no hashes the script rule allows 'self' alone.
std::string csp_header(std::string_view policy, const std::vector<std::string>& hashes) {
  std::string header(policy);
  header += "; script-src 'self'";
  for (const auto& hash : hashes) header += " " + hash;
  return header;
}

std::string script_hash(std::string_view script) {
  GChecksumPtr checksum(g_checksum_new(G_CHECKSUM_SHA256));
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(script.data()), static_cast<gssize>(script.size()));
  // A SHA-256 digest is 32 bytes; length goes in as the room and comes back as the bytes written,
  // so Base64 yields 44 characters.
  std::array<guint8, 32> digest{};
  gsize length = digest.size();
  g_checksum_get_digest(checksum.get(), digest.data(), &length);
  GStrPtr base64(g_base64_encode(digest.data(), length));
  return std::string("'sha256-") + base64.get() + "'";
}

// Each marker is replaced at its first occurrence only; a template lacking a marker keeps that
// part unchanged.
std::string start_script(std::string_view script, std::string_view invoke_key, const PageFacts& facts) {
  static constexpr std::string_view kKeyMarker = "@KEMRIT_INVOKE_KEY@";
  static constexpr std::string_view kFactsMarker = "@KEMRIT_PAGE_FACTS@";
  // A path that is not UTF-8 keeps its readable part; the page only shows it.
  const std::string facts_json =
      nlohmann::json{{"executable", facts.executable}, {"siteRoot", facts.site_root}, {"systemFont", facts.system_font}}
          .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string out(script);
  if (auto at = out.find(kKeyMarker); at != std::string::npos) out.replace(at, kKeyMarker.size(), invoke_key);
  if (auto at = out.find(kFactsMarker); at != std::string::npos) out.replace(at, kFactsMarker.size(), facts_json);
  return out;
}

std::pair<std::string, std::string> split_parent(std::string_view path) {
  auto slash = path.rfind('/');
  // "name" gives ("", "name"), "/x" gives ("/", "x"), "/a//b" gives ("/a", "b") and "/a/b/" gives
  // ("/a/b", "").
  if (slash == std::string_view::npos) return {"", std::string(path)};
  std::string_view parent = path.substr(0, slash);
  if (parent.empty()) parent = "/";
  return {std::string(strip_trailing_slashes(parent)), std::string(path.substr(slash + 1))};
}

// The 40-hop bound ends link chains and cycles that never reach a resolvable path.
std::optional<std::string> resolve_picked_file(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    if (auto resolved = real_path(path)) return resolved;
    // Only a missing path is worked around; any other failure, such as a denied permission, gives
    // none.
    if (errno != ENOENT) return std::nullopt;
    auto [folder, name] = split_parent(path);
    struct stat info {};
    // A dangling link makes realpath fail with ENOENT, so its target is read and the loop
    // continues from there.
    if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
      std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
      const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
      // A result that fills the buffer means the link grew after lstat measured it, so it gives
      // none rather than a cut target.
      if (n < 0 || static_cast<std::size_t>(n) >= target.size()) return std::nullopt;
      target.resize(static_cast<std::size_t>(n));
      // A relative target is taken from the link's own folder: a link "/d/l" to "x.txt" continues
      // with "/d/x.txt".
      path = target.starts_with('/') ? target : folder + "/" + target;
      continue;
    }
    auto real_folder = real_path(folder);
    // An empty name comes from a path ending in "/", which names no file to create.
    if (!real_folder || name.empty()) return std::nullopt;
    // Under the root this gives "/name" rather than "//name".
    return (*real_folder == "/" ? "" : *real_folder) + "/" + name;
  }
  return std::nullopt;
}

std::optional<std::string> resolve_picked_folder(const std::string& path) { return real_path(path); }

void PickedPaths::add_file(std::string_view picked, std::string resolved, Clock::time_point now) {
  // Picking the same path again replaces its resolved path and restarts its idle time; file keys
  // are stored as given, so a write must use the exact same string.
  files_.insert_or_assign(std::string(picked), Entry{std::move(resolved), now});
}

void PickedPaths::add_folder(std::string_view picked, std::string resolved, Clock::time_point now) {
  // Both sides lose trailing slashes, so a folder picked as "/out/" matches the parent "/out" that
  // split_parent yields for "/out/a.svg".
  folders_.insert_or_assign(std::string(strip_trailing_slashes(picked)),
                            Entry{std::string(strip_trailing_slashes(resolved)), now});
}

void PickedPaths::drop_expired(Clock::time_point now) {
  for (auto* grants : {&files_, &folders_}) {
    // A grant last used at t is still live at t+60 s and is erased at any later time.
    std::erase_if(*grants, [now](const auto& grant) { return now - grant.second.last_use > kIdleLimit; });
  }
}

std::optional<PickedPaths::Target> PickedPaths::grant(std::string_view path, Clock::time_point now) {
  drop_expired(now);
  // Expired grants go first, so nothing below sees them; relative paths and paths with an embedded
  // NUL never match.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return std::nullopt;
  if (auto file = files_.find(path); file != files_.end()) {
    // A file grant matches only the exact picked string, and its target comes from the resolved
    // path, not from the picked one.
    auto [folder, name] = split_parent(file->second.resolved);
    return Target{Target::Kind::file, std::move(folder), std::move(name)};
  }
  auto [parent, name] = split_parent(path);
  // Only direct children are covered: ".", ".." and an empty name would reach the folder itself or
  // outside it.
  if (name.empty() || name == "." || name == "..") return std::nullopt;
  // With "/home/u/out" resolved to "/data/out", "/home/u/out/a.svg" gives {child_of_folder,
  // "/data/out", "a.svg"}, while "/home/u/out/sub/a.svg" has an unknown parent and gives none.
  if (auto folder = folders_.find(parent); folder != folders_.end()) {
    return Target{Target::Kind::child_of_folder, folder->second.resolved, std::move(name)};
  }
  return std::nullopt;
}

void PickedPaths::written(std::string_view path, Clock::time_point now) {
  // A file grant covers one write; the folder is renewed only when no file grant had this exact
  // path.
  if (auto file = files_.find(path); file != files_.end()) {
    files_.erase(file);
    return;
  }
  if (auto folder = folders_.find(split_parent(path).first); folder != folders_.end()) folder->second.last_use = now;
}

}  // namespace kemrit::shell
