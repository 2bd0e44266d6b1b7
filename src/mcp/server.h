#pragma once
// The MCP server: JSON-RPC 2.0 on standard input and output, one JSON text
// per line, offering read-only tools over the icon database that the desktop
// application uses. It runs on the calling thread, one request at a time.
#include <optional>
#include <string>
#include <string_view>

namespace kemrit::mcp {

// Serves requests until standard input ends, fails or brings a line that is
// not UTF-8. The database path is fixed at start.
void run_mcp_server();

// The server's database file from the values of KEMRIT_DB_PATH and HOME
// (null when unset): the first when it is valid UTF-8, else HOME joined with
// the desktop application's data folder, else "icons.sqlite" in the working
// folder.
std::string database_path(const char* kemrit_db_path, const char* home);

// The compact reply line (without its line feed) to one request line (line
// end already removed), or nothing for a line that gets no reply.
std::optional<std::string> reply_to_line(const std::string& db_path, std::string_view line);

}  // namespace kemrit::mcp
