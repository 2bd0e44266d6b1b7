#pragma once
// The command bodies the dispatcher's table points at. Each reads its
// arguments from the task in its own order and answers through it.
#include <string>
#include <string_view>

#include "downloads/hosts.h"
#include "main/frame.h"

namespace kemrit::app {

// The two web pages open_external_url may open: the product's site and its
// mirror, the roots the update check trusts too.
inline constexpr std::string_view kSiteUrlPrefix = downloads::kSiteRoot;
inline constexpr std::string_view kMirrorUrlPrefix = downloads::kSiteMirrorRoot;

// The file name (without ".svg") a dragged icon named `name` is written as:
// at most 64 characters, and cut at a character boundary so that the whole
// file name, ".svg" included, fits the system's 255 bytes.
std::string drag_file_name(std::string_view name);

// Starts working out the page's start-up search on the blocking pool, for
// the first `search` call to take (first_search.h). The setup step calls it
// once the database is ready.
void warm_first_search(App& app, const std::string& db_path);

namespace commands {

// The icon database: asynchronous, each one blocking job.
void libraries(Task& task);
void search(Task& task);
void favorite(Task& task);
void similar_icons(Task& task);
void record_library_use(Task& task);
void library_usage(Task& task);
void remove_library(Task& task);
void restore_library(Task& task);
void removed_libraries(Task& task);
void removed_library_preview(Task& task);
void purge_library(Task& task);
void rename_library(Task& task);
void icon_aliases(Task& task);
void set_icon_aliases(Task& task);
void record_recent_icon(Task& task);
void recent_icons(Task& task);
void remove_recent_icon(Task& task);
void clear_recent_icons(Task& task);

// Illustrations: asynchronous, each one blocking job.
void illustration_favorites(Task& task);
void illustration_favorite(Task& task);
void imported_illustrations(Task& task);
void import_illustrations(Task& task);
void remove_illustration(Task& task);
void restore_illustration(Task& task);
void purge_illustration(Task& task);
void hidden_illustrations(Task& task);
void restore_hidden_illustrations(Task& task);
void trashed_illustrations(Task& task);

// Projects and their assets: asynchronous, each one blocking job.
void project_list(Task& task);
void project_create(Task& task);
void project_assets(Task& task);
void project_add(Task& task);
void project_delete(Task& task);
void project_rename(Task& task);
void project_remove(Task& task);

// Custom icon sets: asynchronous, each one blocking job (scan_svg_paths reads
// files only and takes no AppState).
void import_custom_icons(Task& task);
void scan_svg_paths(Task& task);

// Backups and stored preferences: asynchronous, each one blocking job.
void export_backup(Task& task);
void restore_backup(Task& task);
void save_app_prefs(Task& task);
void load_app_prefs(Task& task);

// The network: asynchronous; the transfer waits on the blocking pool.
void install(Task& task);
void check_app_update(Task& task);
void check_library_update(Task& task);
void library_logo(Task& task);
void catalog(Task& task);

// Desktop integration: synchronous, on the main thread.
void start_svg_drag(Task& task);
void get_global_shortcut(Task& task);
void set_global_shortcut(Task& task);
void open_external_url(Task& task);
void set_always_on_top(Task& task);
void hide_main_window(Task& task);

}  // namespace commands
}  // namespace kemrit::app
