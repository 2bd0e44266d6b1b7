/*
 * Serves the MCP server's tools over the icon store. tool_descriptors parses a fixed JSON list
 * once and returns copies of it. call_tool passes a tool name to run_tool, which picks one of four
 * handlers; each loads rows from the database at db_path and turns them into JSON. A handler's
 * failure, or a dump that throws, comes back as a text result flagged isError rather than as an
 * exception. Arguments are read leniently through member and text_or, so absent or mistyped fields
 * fall back to defaults; only project_id is required.
 */
#include "mcp/tools.h"

#include <limits>
#include <optional>

#include "common/json.h"
#include "store/libraries.h"
#include "store/records_json.h"
#include "store/search.h"

namespace kemrit::mcp {

using nlohmann::json;

namespace {

// Page sizes for search_icons: 12 when limit is absent or unusable, and never more than 50 (see
// search_limit).
constexpr std::uint32_t kDefaultLimit = 12;
constexpr std::uint32_t kMaxLimit = 50;
constexpr std::uint64_t kDefaultIconSize = 24;

constexpr const char* kToolDescriptors = R"json([
  {
    "name": "search_icons",
    "description": "在本地Kemrit SQLite 图标库中搜索图标（支持中文、拼音、英文），返回匹配的图标列表与完整 SVG 代码。",
    "inputSchema": {
      "type": "object",
      "properties": {
        "query": {"type": "string", "description": "搜索关键词，支持中文（如 首页、扇形图、左箭头）、拼音或英文"},
        "library": {"type": "string", "description": "可选，限定图标库前缀，如 lucide、mingcute、tabler"},
        "style": {"type": "string", "enum": ["all", "line", "fill"], "description": "可选，图标样式筛选"},
        "limit": {"type": "integer", "description": "返回数量（1-50，默认 12）"}
      },
      "required": ["query"]
    }
  },
  {
    "name": "list_libraries",
    "description": "列出本地Kemrit已安装的所有图标库及其图标数量。",
    "inputSchema": {"type": "object", "properties": {}}
  },
  {
    "name": "list_projects",
    "description": "列出本地Kemrit中的项目素材夹列表。",
    "inputSchema": {"type": "object", "properties": {}}
  },
  {
    "name": "get_project_assets",
    "description": "获取指定项目素材夹内的全部图标与插画 SVG。",
    "inputSchema": {
      "type": "object",
      "properties": {
        "project_id": {"type": "integer", "description": "项目 ID"}
      },
      "required": ["project_id"]
    }
  }
])json";

// Returns a reference to one static null value when object is not an object or lacks key, so
// callers can test is_string or convert without checking that the key exists. The reference stays
// valid because it points either into object or at that static value.
const json& member(const json& object, const char* key) {
  static const json absent;
  if (!object.is_object()) return absent;
  const auto it = object.find(key);
  return it == object.end() ? absent : *it;
}

// A non-string value, null included, yields the fallback; for example, {"style": 3} gives "all".
std::string text_or(const json& value, std::string fallback) {
  return value.is_string() ? value.get<std::string>() : std::move(fallback);
}

// Always asks for page 0 with page_size from search_limit. It returns total alongside the items so
// a client can tell when more icons matched than were listed.
Result<json> search_icons(const std::string& db_path, const json& arguments) {
  const json& library = member(arguments, "library");
  // The page's search: its first page, favourites not required.
  const store::SearchRequest request{
      .query = text_or(member(arguments, "query"), ""),
      .library = library.is_string() ? std::optional(library.get<std::string>()) : std::nullopt,
      .favorites = false,
      .page = 0,
      .style = text_or(member(arguments, "style"), "all"),
      .page_size = search_limit(arguments),
  };
  auto found = store::run_search(db_path, request);
  if (!found) return fail(found.error());

  json items = json::array();
  for (const store::IconItem& item : found->items) items.push_back(search_item(item));
  return json{{"items", std::move(items)}, {"total", found->total}};
}

Result<json> list_libraries(const std::string& db_path) {
  auto libraries = store::load_libraries(db_path);
  if (!libraries) return fail(libraries.error());
  // Relies on a JSON conversion declared for the loaded library type; the rows are not reshaped
  // here.
  return json(*libraries);
}

Result<json> list_projects(const std::string& db_path) {
  auto projects = store::load_projects(db_path);
  if (!projects) return fail(projects.error());
  json out = json::array();
  for (const auto& project : *projects) {
    out.push_back(json{{"id", project.id}, {"name", project.name}});
  }
  return out;
}

Result<json> get_project_assets(const std::string& db_path, const json& arguments) {
  // When to_int64 gives nothing, including when project_id is missing, the call fails before the
  // store is queried.
  const auto project = json_numbers::to_int64(member(arguments, "project_id"));
  if (!project) return fail("缺少 project_id");
  auto assets = store::load_project_assets(db_path, *project);
  if (!assets) return fail(assets.error());
  return assets_to_json(*assets);
}

// Names match byte for byte; an unknown name becomes an ordinary failure that carries the name.
Result<json> run_tool(const std::string& db_path, std::string_view name, const json& arguments) {
  if (name == "search_icons") return search_icons(db_path, arguments);
  if (name == "list_libraries") return list_libraries(db_path);
  if (name == "list_projects") return list_projects(db_path);
  if (name == "get_project_assets") return get_project_assets(db_path, arguments);
  return fail("未知工具: " + std::string(name));
}

json text_content(std::string text) {
  return json{{"content", json::array({json{{"type", "text"}, {"text", std::move(text)}}})}};
}

json failed_tool(std::string message) {
  json result = text_content(std::move(message));
  result["isError"] = true;
  return result;
}

}  // namespace

json tool_descriptors() {
  // Parsed on first use only; returned by value so each caller gets its own copy to edit.
  static const json tools = json::parse(kToolDescriptors);
  return tools;
}

json call_tool(const std::string& db_path, std::string_view name, const json& arguments) {
  auto output = run_tool(db_path, name, arguments);
  if (!output) return failed_tool(std::move(output.error()));
  try {
    // Indented by two spaces; the whole output becomes one text block.
    return text_content(output->dump(2));
  } catch (const json::exception& e) {
    // Text from the database that is not UTF-8 cannot be written as JSON.
    return failed_tool(e.what());
  }
}

// Traced: absent or not convertible by to_uint64 gives 12, 0 gives 1, 30 gives 30 and 80 gives 50.
// The cast happens only after the clamp, so large 64-bit values cannot wrap.
std::uint32_t search_limit(const json& arguments) {
  const auto limit = json_numbers::to_uint64(member(arguments, "limit"));
  if (!limit) return kDefaultLimit;
  if (*limit == 0) return 1;
  return *limit > kMaxLimit ? kMaxLimit : static_cast<std::uint32_t>(*limit);
}

json search_item(const store::IconItem& icon) {
  // A stored size below zero is no size: the usual 24 stands in.
  const auto size = [](std::int64_t value) { return value < 0 ? kDefaultIconSize : static_cast<std::uint64_t>(value); };
  // The viewBox keeps the stored dimensions while width and height stay 24, so a 48×32 drawing is
  // scaled into a 24×24 box. With width 48 and height -1 the viewBox is "0 0 48 24". The body is
  // inserted as stored, without escaping.
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 ";
  svg += std::to_string(size(icon.width));
  svg += ' ';
  svg += std::to_string(size(icon.height));
  svg += "\" width=\"24\" height=\"24\" fill=\"currentColor\">";
  svg += icon.body;
  svg += "</svg>";
  return json{{"id", icon.id},           {"name", icon.name},
              {"library", icon.library}, {"libraryName", icon.library_name},
              {"style", icon.style},     {"svg", std::move(svg)}};
}

// Builds one object per asset in input order, with every field copied unchanged.
json assets_to_json(const std::vector<store::Asset>& assets) {
  json out = json::array();
  for (const store::Asset& asset : assets) {
    out.push_back(json{{"key", asset.key},
                       {"title", asset.title},
                       {"kind", asset.kind},
                       {"svg", asset.svg},
                       {"license", asset.license},
                       {"source", asset.source}});
  }
  return out;
}

}  // namespace kemrit::mcp
