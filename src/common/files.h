#pragma once
// Whole-file reads and writes through the system calls, with every failure
// as a value. (A read error inside a std::ifstream iterator throws, which is
// how a folder named like a file once ended the start.)
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace kemrit::files {

// The whole file, or the system's text for the first failure ("Is a
// directory (os error 21)").
Result<std::string> read_file(const std::filesystem::path& path);

// Creates or truncates the file and writes `bytes`.
Result<void> write_file(const std::filesystem::path& path, std::string_view bytes);

// The system's text for an errno value: "No such file or directory (os error 2)".
std::string os_error_text(int error);

}  // namespace kemrit::files
