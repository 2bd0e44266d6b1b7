#include "shell/policy.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <utility>

namespace kemrit::shell {
namespace {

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
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".avif", "image/avif"},
      {".woff", "font/woff"},
      {".woff2", "font/woff2"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain"},
      {".wasm", "application/wasm"},
  }};
  auto slash = path.rfind('/');
  auto dot = path.rfind('.');
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    std::string ext(path.substr(dot));
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const auto& [suffix, type] : kTypes) {
      if (ext == suffix) return std::string(type);
    }
  }
  return "application/octet-stream";
}

std::string csp_header(std::string_view policy, const std::vector<std::string>& hashes) {
  std::string header(policy);
  header += "; script-src 'self'";
  for (const auto& hash : hashes) header += " " + hash;
  return header;
}

std::string script_hash(std::string_view script) {
  GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
  g_checksum_update(checksum, reinterpret_cast<const guchar*>(script.data()), static_cast<gssize>(script.size()));
  std::array<guint8, 32> digest{};
  gsize length = digest.size();
  g_checksum_get_digest(checksum, digest.data(), &length);
  g_checksum_free(checksum);
  gchar* base64 = g_base64_encode(digest.data(), length);
  std::string hash = std::string("'sha256-") + base64 + "'";
  g_free(base64);
  return hash;
}

std::pair<std::string, std::string> split_parent(std::string_view path) {
  auto slash = path.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(path)};
  std::string_view parent = path.substr(0, slash);
  if (parent.empty()) parent = "/";
  return {std::string(strip_trailing_slashes(parent)), std::string(path.substr(slash + 1))};
}

void PickedPaths::add_file(const std::string& path) { files_.insert(path); }

void PickedPaths::add_folder(const std::string& path) { folders_.insert(std::string(strip_trailing_slashes(path))); }

PickedPaths::Grant PickedPaths::grant(std::string_view path) const {
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) return Grant::kNone;
  if (files_.contains(path)) return Grant::kFile;
  auto [parent, name] = split_parent(path);
  if (name.empty() || name == "." || name == "..") return Grant::kNone;
  if (folders_.contains(parent)) return Grant::kChildOfFolder;
  return Grant::kNone;
}

}  // namespace kemrit::shell
