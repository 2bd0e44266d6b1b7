/*
 * Turns an update server's version document into an AppUpdateInfo: the latest version, whether it
 * is newer than the running one by numeric (major, minor, patch) comparison, links restricted to
 * allowed roots, and text notes. check_app_update tries each configured server in turn and answers
 * the first document fetched.
 */
#include "downloads/app_update.h"

#include <charconv>

#include "common/text.h"
#include "downloads/download.h"
#include "downloads/hosts.h"

namespace kemrit::downloads {

namespace {

using nlohmann::json;

// Null when `object` is no object, lacks `key`, or holds a non-text value there; otherwise a
// pointer into `object`, valid while it lives.
const std::string* text_member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
}

// An address the answer may carry: only under the product's own roots.
std::string allowed_url(const json& document, std::string_view key) {
  if (const std::string* url = text_member(document, key)) {
    for (std::string_view root : kUpdateRoots) {
      // A plain prefix test against each root; any other or missing address gives the site root.
      if (url->starts_with(root)) return *url;
    }
  }
  return std::string(kSiteRoot);
}

std::uint32_t leading_number(std::string_view part) {
  std::size_t digits = 0;
  while (digits < part.size() && part[digits] >= '0' && part[digits] <= '9') ++digits;
  std::uint32_t value = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + digits, value);
  // No digits, or a value over 2^32 - 1, makes from_chars fail, which reads as 0; "12rc" gives 12.
  return ec == std::errc() && end == part.data() + digits ? value : 0;
}

}  // namespace

std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> parse_version_triplet(std::string_view version) {
  version = text::trim(version);
  while (version.starts_with('v')) version.remove_prefix(1);
  std::uint32_t parts[3] = {0, 0, 0};
  for (std::uint32_t& part : parts) {
    const std::size_t dot = version.find('.');
    part = leading_number(version.substr(0, dot));
    if (dot == std::string_view::npos) break;
    version.remove_prefix(dot + 1);
  }
  return {parts[0], parts[1], parts[2]};
}

AppUpdateInfo app_update_info(std::string_view current_version, const json& document) {
  AppUpdateInfo info;
  info.current_version = current_version;
  const std::string* version = text_member(document, "version");
  info.latest_version = version ? std::string(text::trim(*version)) : info.current_version;
  // Tuples compare part by part as numbers, so "1.10.0" is newer than "1.9.9"; a missing version
  // equals the current one and gives no update.
  info.has_update = parse_version_triplet(info.latest_version) > parse_version_triplet(info.current_version);
  info.download_url = allowed_url(document, "downloadUrl");
  info.homepage_url = allowed_url(document, "homepageUrl");
  if (document.is_object()) {
    if (auto notes = document.find("notes"); notes != document.end() && notes->is_array()) {
      for (const json& note : *notes) {
        if (note.is_string()) info.notes.push_back(note.get<std::string>());
      }
    }
  }
  if (const std::string* released = text_member(document, "releasedAt")) info.released_at = *released;
  return info;
}

Result<AppUpdateInfo> check_app_update() {
  auto client = build_http_client(update_client_settings());
  if (!client) return fail("无法初始化更新检查连接");
  std::string pending = "无法连接更新服务器";
  for (const std::string& server : client->endpoints().update_servers) {
    auto document = fetch_json(*client, server + "/version.json");
    if (document) return app_update_info(app_version(), *document);
    // Each failure replaces the text, so the last server's error is the one answered.
    pending = std::move(document.error());
  }
  return fail(std::move(pending));
}

}  // namespace kemrit::downloads
