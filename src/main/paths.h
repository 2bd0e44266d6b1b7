#pragma once
// The desktop application's folders: the data folder (database,
// shortcut.txt, website logos) and the drag-out folder for dragged SVG files.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/app_names.h"
#include "common/files.h"
#include "common/result.h"

namespace kemrit::app {

// HOME when set and not empty, else the home folder of the user's account
// record.
Result<std::filesystem::path> home_dir();

// home + "Library/Application Support/dev.vellox.desktop" (the same on every
// system, so one database layout serves them all).
Result<std::filesystem::path> app_data_dir();

// Creates the data folder and every missing parent (mode 0777 before the
// file-creation mask, as mkdir -p does); a folder that exists is fine.
Result<void> create_data_folder(const std::filesystem::path& folder);

// TMPDIR when set and not empty, else "/tmp".
std::filesystem::path temp_dir();

// The temporary folder + "kemrit-drag-<uid>": one private folder per user, so
// nobody else can plant or read the files a drag hands to other programs.
std::filesystem::path drag_out_dir();

// Writes `svg` as `file_name` in the drag-out folder, creating the folder
// (mode 0700) when missing. Refuses a folder that is a symbolic link, is no
// folder or belongs to another user, and never follows a symbolic link at the
// file. Returns the file's path.
Result<std::filesystem::path> write_drag_out_file(const std::string& file_name, std::string_view svg);

using files::os_error_text;

}  // namespace kemrit::app
