#pragma once
// Small file work with the system's error texts ("No such file or directory
// (os error 2)"), for the files the network commands keep beside the
// database.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kemrit::files {

// The system's text for an errno value.
std::string os_error_text(int error);

// The whole file.
Result<std::string> read_file(const std::filesystem::path& path);

// Creates `folder` with any missing parents.
Result<void> create_folders(const std::filesystem::path& folder);

// Writes `bytes` as `name` in `folder`, creating or replacing it whole: a
// temporary file with a name of its own in the same folder, renamed over the
// target once complete (and removed when anything fails). A reader never sees
// half a file, and two writers at once never rename each other's file.
Result<void> replace_file(const std::filesystem::path& folder, std::string_view name, std::string_view bytes);

}  // namespace kemrit::files
