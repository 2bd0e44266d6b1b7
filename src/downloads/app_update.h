#pragma once
// The application update check: asks the product's two update servers, in
// order, for "/version.json" and answers what it says about the latest
// version. Blocks: run it as a blocking-pool job.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace kemrit::downloads {

struct AppUpdateInfo {
  std::string current_version;
  std::string latest_version;
  bool has_update = false;
  std::string download_url;  // under one of the two allowed roots, else the site's root
  std::string homepage_url;  // the same rule
  std::vector<std::string> notes;
  std::string released_at;
};

// (major, minor, patch): white space trimmed, every leading "v" dropped, the
// leading ASCII digits of each of the first three "."-separated parts; a part
// without digits, missing or above 4,294,967,295 reads as 0.
std::tuple<std::uint32_t, std::uint32_t, std::uint32_t> parse_version_triplet(std::string_view version);

// The answer for a fetched version document (any JSON value; what is not an
// object counts as an object without members).
AppUpdateInfo app_update_info(std::string_view current_version, const nlohmann::json& document);

// The update check with the application's version. Errors: "无法初始化更新检查连接",
// or, when both servers failed, the second one's download text.
Result<AppUpdateInfo> check_app_update();

}  // namespace kemrit::downloads
