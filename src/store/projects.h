#pragma once
// Projects: named folders of finished SVG assets (icons and illustrations)
// that the user gathers for a later export. Every operation opens its own
// connection with foreign keys on, so deleting a project takes its assets.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace kemrit::store {

struct Project {
  std::int64_t id = 0;
  std::string name;
};

// `key` identifies the asset within its project; `kind` is "icon" or
// "illustration"; `svg` is a complete SVG document.
struct Asset {
  std::string key;
  std::string title;
  std::string kind;
  std::string svg;
  std::string license;
  std::string source;
};

// Projects by name in byte order.
Result<std::vector<Project>> load_projects(const std::string& db_path);
// The project's assets, newest first; a replaced asset keeps its place.
Result<std::vector<Asset>> load_project_assets(const std::string& db_path, std::int64_t project);

// The id of the project with the trimmed name, created when missing.
Result<std::int64_t> project_create_job(const std::string& db_path, std::string_view name);
Result<void> project_rename_job(const std::string& db_path, std::int64_t project, std::string_view name);
Result<void> project_delete_job(const std::string& db_path, std::int64_t project);
// Adds the asset, or replaces title, SVG, licence and source of the one with
// the same key (its kind and place stay).
Result<void> project_add_job(const std::string& db_path, std::int64_t project, const Asset& asset);
Result<void> project_remove_job(const std::string& db_path, std::int64_t project, std::string_view key);

}  // namespace kemrit::store
