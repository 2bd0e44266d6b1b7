/*
 * Tests for the MCP tool helpers. They cover choosing the database file from two environment
 * values, clamping a search's result count, turning a stored icon into a search result with inline
 * SVG, running project tools through call_tool, and rejecting request lines in reply_to_line. The
 * ProjectTools fixture creates a fresh schema in a temporary directory before each test. It
 * reduces each tool result to its first text block and its isError flag.
 */
#include "mcp/tools.h"

#include <gtest/gtest.h>

#include <string>

#include "mcp/server.h"
#include "store/db.h"
#include "store/projects.h"
#include "support/temp_dir.h"

namespace kemrit::mcp {
namespace {

using nlohmann::json;
using testing::raw_sql;
using testing::TempDir;

// A non-null db path wins even when it is empty, unless it is not valid UTF-8. Otherwise a fixed
// relative path is joined to home, with a trailing slash dropped so "/home/u/" and "/home/u"
// agree; an empty home gives a relative path. When home is also null or not UTF-8, only the bare
// file name is left.
TEST(DatabasePath, FromTheEnvironment) {
  struct Case {
    const char* db_path;
    const char* home;
    std::string expected;
  };
  const Case cases[] = {
      {"/data/x.sqlite", "/home/u", "/data/x.sqlite"},
      {"", "/home/u", ""},  // set but empty is still taken
      {"rel.sqlite", nullptr, "rel.sqlite"},
      {nullptr, "/home/u", "/home/u/Library/Application Support/dev.vellox.desktop/icons.sqlite"},
      {nullptr, "/home/u/", "/home/u/Library/Application Support/dev.vellox.desktop/icons.sqlite"},
      {nullptr, "/", "/Library/Application Support/dev.vellox.desktop/icons.sqlite"},
      {nullptr, "", "Library/Application Support/dev.vellox.desktop/icons.sqlite"},
      {"/bad/\xff.sqlite", "/home/u", "/home/u/Library/Application Support/dev.vellox.desktop/icons.sqlite"},
      {"/bad/\xff.sqlite", "/h\xc3", "icons.sqlite"},
      {nullptr, nullptr, "icons.sqlite"},
  };
  for (const Case& c : cases) {
    // Null pointers print as "(unset)", since streaming a null const char* is undefined.
    EXPECT_EQ(database_path(c.db_path, c.home), c.expected)
        << (c.db_path ? c.db_path : "(unset)") << " / " << (c.home ? c.home : "(unset)");
  }
}

// Non-negative integers are clamped to 1..50, so 0 gives 1, and 51 or 2^64-1 give 50. Negatives,
// reals (even whole ones like 5.0), strings, null, booleans and a missing key all fall back to 12.
TEST(SearchLimit, ClampsNonNegativeIntegersAndDefaultsTheRest) {
  const std::pair<const char*, std::uint32_t> cases[] = {
      {R"({"limit":0})", 1},
      {R"({"limit":1})", 1},
      {R"({"limit":12})", 12},
      {R"({"limit":50})", 50},
      {R"({"limit":51})", 50},
      {R"({"limit":1000})", 50},
      {R"({"limit":18446744073709551615})", 50},
      {R"({"limit":-5})", 12},
      {R"({"limit":5.5})", 12},
      {R"({"limit":5.0})", 12},
      {R"({"limit":"5"})", 12},
      {R"({"limit":null})", 12},
      {R"({"limit":true})", 12},
      {R"({})", 12},
  };
  for (const auto& [arguments, expected] : cases) {
    EXPECT_EQ(search_limit(json::parse(arguments)), expected) << arguments;
  }
  // JSON parsing stores a non-negative number as unsigned, while this value is signed; both kinds
  // are accepted.
  EXPECT_EQ(search_limit(json{{"limit", std::int64_t{7}}}), 7u);  // a signed value built in code
}

// The result holds id, library, libraryName, name and style plus the built svg, with keys in
// sorted order. The stored size feeds only the viewBox; the svg's own width and height stay 24.
TEST(SearchItem, CopiesFiveKeysAndBuildsTheSvg) {
  const store::IconItem icon{7, "lucide", "house", "<path d=\"M0 0\"/>", 16, 16, false, "Lucide", "ISC", "u", "line"};
  EXPECT_EQ(search_item(icon).dump(),
            R"({"id":7,"library":"lucide","libraryName":"Lucide","name":"house","style":"line",)"
            R"("svg":"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\" width=\"24\" )"
            R"(height=\"24\" fill=\"currentColor\"><path d=\"M0 0\"/></svg>"})");

  // A size below zero is 24; the body goes in as it is.
  struct Case {
    std::int64_t width;
    std::int64_t height;
    const char* body;
    const char* view_box_and_body;
  };
  // Zero is kept as it is, as the 1024x0 case shows; only a negative side turns into 24, and each
  // side is handled on its own.
  const Case cases[] = {
      {-1, -16, "", "0 0 24 24\" width=\"24\" height=\"24\" fill=\"currentColor\"></svg>"},
      {16, -1, "<g/>", "0 0 16 24\" width=\"24\" height=\"24\" fill=\"currentColor\"><g/></svg>"},
      {1024, 0, "", "0 0 1024 0\" width=\"24\" height=\"24\" fill=\"currentColor\"></svg>"},
  };
  for (const Case& c : cases) {
    // A default IconItem with only size and body set, since nothing else reaches the svg.
    store::IconItem item;
    item.width = c.width;
    item.height = c.height;
    item.body = c.body;
    EXPECT_EQ(search_item(item)["svg"].get<std::string>(),
              std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"") + c.view_box_and_body)
        << c.width << "x" << c.height;
  }
}

class ProjectTools : public ::testing::Test {
 protected:
  // ASSERT in SetUp stops the test before any tool runs on a database without its schema.
  void SetUp() override { ASSERT_TRUE(store::init_db(path).has_value()); }

  // The tool's text and whether it failed.
  std::pair<std::string, bool> call(const std::string& name, const std::string& arguments) {
    // call_tool is given the path, not an open handle; a result with no isError key counts as
    // success.
    const json result = call_tool(path, name, json::parse(arguments));
    return {result.at("content").at(0).at("text").get<std::string>(), result.value("isError", false)};
  }

  // dir is declared first so that it exists before path's initializer asks it for a file name.
  TempDir dir;
  std::string path = dir.file("icons.sqlite");
};

TEST_F(ProjectTools, ListAndAssetsAsIndentedJson) {
  // In a fresh database the first project gets id 1, which the calls below rely on.
  auto p = store::project_create_job(path, "设计");
  ASSERT_TRUE(p.has_value());
  ASSERT_TRUE(
      store::project_add_job(path, *p, {"icon:lucide/a", "A \"q\"", "icon", "<svg/>", "ISC", "Lucide"}).has_value());

  // Tool text is JSON indented by two spaces with keys sorted. The non-ASCII name stays raw UTF-8,
  // while quotes in the title are escaped.
  EXPECT_EQ(call("list_projects", "{}"),
            std::make_pair(std::string("[\n  {\n    \"id\": 1,\n    \"name\": \"设计\"\n  }\n]"), false));
  EXPECT_EQ(call("get_project_assets", R"({"project_id":1})"),
            std::make_pair(std::string("[\n  {\n    \"key\": \"icon:lucide/a\",\n    \"kind\": \"icon\",\n"
                                       "    \"license\": \"ISC\",\n    \"source\": \"Lucide\",\n"
                                       "    \"svg\": \"<svg/>\",\n    \"title\": \"A \\\"q\\\"\"\n  }\n]"),
                           false));

  // Any integer that fits in int64 is accepted, even -1, and an unknown id gives an empty list
  // rather than a failure. 2^63, 3.0, a string or no key give the fixed missing-argument text as
  // an error.
  const std::pair<const char*, std::pair<std::string, bool>> cases[] = {
      {R"({"project_id":-1})", {"[]", false}},
      {R"({"project_id":9223372036854775807})", {"[]", false}},
      {R"({"project_id":9223372036854775808})", {"缺少 project_id", true}},
      {R"({"project_id":3.0})", {"缺少 project_id", true}},
      {R"({"project_id":"1"})", {"缺少 project_id", true}},
      {R"({})", {"缺少 project_id", true}},
  };
  for (const auto& [arguments, expected] : cases) {
    EXPECT_EQ(call("get_project_assets", arguments), expected) << arguments;
  }
}

TEST_F(ProjectTools, DatabaseErrorsAndTextThatIsNotUtf8BecomeFailedResults) {
  // The name goes in through raw SQL with a byte that is not UTF-8, which the store's own API is
  // not used to write.
  raw_sql(path, "INSERT INTO projects(id,name) VALUES(1,CAST(x'61ff' AS TEXT))");
  const auto [text, failed] = call("list_projects", "{}");
  EXPECT_TRUE(failed);
  EXPECT_NE(text.find("UTF-8"), std::string::npos) << text;

  // With the table gone the query fails, and SQLite's message is passed through unchanged as the
  // failed result's text.
  raw_sql(path, "DROP TABLE project_assets");
  const auto [missing, missing_failed] = call("get_project_assets", R"({"project_id":1})");
  EXPECT_TRUE(missing_failed);
  EXPECT_EQ(missing, "no such table: project_assets");
}

TEST(ReplyToLine, DeeplyNestedRequestsGetNoReply) {
  // One hundred nested arrays as the id still get a reply, while two hundred thousand get none, so
  // nesting depth is bounded somewhere in between.
  const std::string ok = R"({"id":)" + std::string(100, '[') + std::string(100, ']') + R"(,"method":"ping"})";
  EXPECT_TRUE(reply_to_line("unused.sqlite", ok).has_value());
  const std::string deep = R"({"id":)" + std::string(200000, '[') + std::string(200000, ']') + R"(,"method":"ping"})";
  EXPECT_FALSE(reply_to_line("unused.sqlite", deep).has_value());
  // Extra bytes in front of the opening brace also mean no reply.
  EXPECT_FALSE(reply_to_line("unused.sqlite", "\xEF\xBB\xBF{\"id\":1,\"method\":\"ping\"}"));
}

}  // namespace
}  // namespace kemrit::mcp
