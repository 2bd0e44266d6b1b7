#pragma once
// Names that several parts of the program must agree on.
#include <string_view>

namespace kemrit {

// The application's identifier; also the name of its data folder.
inline constexpr std::string_view kAppIdentifier = "dev.vellox.desktop";
// The data folder, below the home folder (the same on every system, so one
// layout serves the desktop application and the MCP server everywhere).
inline constexpr std::string_view kDataFolderInHome = "Library/Application Support/dev.vellox.desktop";
static_assert(kDataFolderInHome.ends_with(kAppIdentifier));
// The database file in the data folder.
inline constexpr std::string_view kDatabaseFileName = "icons.sqlite";
// The label of the one web-view window, which commands and events address.
inline constexpr std::string_view kMainWindowLabel = "main";

}  // namespace kemrit
