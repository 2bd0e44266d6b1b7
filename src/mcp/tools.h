#pragma once
// The four tools of the MCP server and the pieces of their answers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "store/icon_item.h"
#include "store/projects.h"

namespace kemrit::mcp {

// The "tools" array of "tools/list", in the order clients see it.
nlohmann::json tool_descriptors();

// The result of one "tools/call": {"content":[{"text":…,"type":"text"}]}, the
// text being the tool's output indented by two spaces, or the error text with
// "isError": true. Never a protocol error.
nlohmann::json call_tool(const std::string& db_path, std::string_view name, const nlohmann::json& arguments);

// The `limit` argument of search_icons: a non-negative integer clamped to
// 1..50; anything else, or none, is 12.
std::uint32_t search_limit(const nlohmann::json& arguments);

// One search hit as the tool gives it: id, library, libraryName, name, style
// copied from the icon item and a ready-to-use 24×24 SVG built from its body.
nlohmann::json search_item(const store::IconItem& icon);

// The assets of a project as generic objects (keys in byte order).
nlohmann::json assets_to_json(const std::vector<store::Asset>& assets);

}  // namespace kemrit::mcp
