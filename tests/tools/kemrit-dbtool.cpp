// kemrit-dbtool: the database operations from the command line, for
// black-box tests and benchmarks (not part of the product).
//
//   kemrit-dbtool DB seed                 install the six built-in icon sets
//   kemrit-dbtool DB install FILE         install an Iconify JSON document
//   kemrit-dbtool DB OPERATION ['JSON']   run one operation with its arguments
//
// Every call first brings DB to the current schema with init_db. The answer
// is printed as one line of JSON (null for operations without a value); a
// failure prints its error text on standard error and exits with status 1
// (status 2 for a usage error).
//
// Arguments are one JSON object whose keys are those of the page's commands:
//   load_libraries, removed_libraries_job, clear_recent_icons_job,
//   library_usage_job                     {}
//   favorite_job                          {"id": integer, "value": boolean}
//   remove_library_job, restore_library_job, purge_library_job
//                                         {"prefix": text}
//   rename_library_job                    {"prefix": text, "name": text}
//   removed_library_preview_job           {"prefix": text, "limit"?: integer}
//   icon_aliases_job                      {"id": integer}
//   set_icon_aliases_job                  {"id": integer, "labels": [text, ...]}
//   record_recent_icon_job                {"iconId": integer}
//   recent_icons_job                      {"limit"?: integer 0..4294967295}
//   remove_recent_icon_job                {"id": integer}
//   record_library_use_job                {"prefix": text, "action": text}
//   search_job                            {"query": text, "library"?: text,
//                                          "favorites": boolean, "page": count,
//                                          "style": text, "pageSize": count}
//   similar_icons_job                     {"id": integer}
// (a count is an integer 0..4294967295)
// A key marked "?" may be missing or null. One helper of this tool only:
//   count_icons                           {"library"?: text, "match"?: text}
//     answers {"ftsRows", "icons", "matches"}: the number of full-text rows,
//     of icons (of the set when given) and of those icons that the full-text
//     expression matches, read in one statement on a read-only connection.
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/files.h"
#include "common/json.h"
#include "store/db.h"
#include "store/install.h"
#include "store/libraries.h"
#include "store/ranking.h"
#include "store/records_json.h"
#include "store/search.h"
#include "store/sqlite.h"

namespace {

using kemrit::fail;
using kemrit::Result;
using nlohmann::json;
namespace store = kemrit::store;
namespace files = kemrit::files;

struct ArgError {
  std::string text;
};

// Typed access to the argument object; a missing key or a wrong type throws
// ArgError, which main reports.
class Args {
 public:
  explicit Args(json value) : value_(std::move(value)) {}

  std::string text(const char* key) const {
    const json& v = required(key);
    if (!v.is_string()) bad(key, "a text");
    return v.get<std::string>();
  }
  std::optional<std::string> optional_text(const char* key) const {
    if (absent(key)) return std::nullopt;
    return text(key);
  }
  std::int64_t integer(const char* key) const {
    const auto n = kemrit::json_numbers::to_int64(required(key));
    if (!n) bad(key, "a 64-bit integer");
    return *n;
  }
  std::optional<std::int64_t> optional_integer(const char* key) const {
    if (absent(key)) return std::nullopt;
    return integer(key);
  }
  std::uint32_t count(const char* key) const {
    const auto n = kemrit::json_numbers::to_uint64(required(key));
    if (!n || *n > std::numeric_limits<std::uint32_t>::max()) bad(key, "an unsigned 32-bit integer");
    return static_cast<std::uint32_t>(*n);
  }
  std::optional<std::uint32_t> optional_count(const char* key) const {
    if (absent(key)) return std::nullopt;
    return count(key);
  }
  bool boolean(const char* key) const {
    const json& v = required(key);
    if (!v.is_boolean()) bad(key, "a boolean");
    return v.get<bool>();
  }
  std::vector<std::string> texts(const char* key) const {
    const json& v = required(key);
    if (!v.is_array()) bad(key, "a list of texts");
    std::vector<std::string> out;
    for (const auto& item : v) {
      if (!item.is_string()) bad(key, "a list of texts");
      out.push_back(item.get<std::string>());
    }
    return out;
  }

 private:
  bool absent(const char* key) const {
    const auto found = value_.find(key);
    return found == value_.end() || found->is_null();
  }
  const json& required(const char* key) const {
    const auto found = value_.find(key);
    if (found == value_.end()) throw ArgError{std::string("missing required key ") + key};
    return *found;
  }
  [[noreturn]] static void bad(const char* key, const char* expected) {
    throw ArgError{std::string("key ") + key + " must be " + expected};
  }
  json value_;
};

template <class T>
Result<json> answer(Result<T> result) {
  if (!result) return fail(result.error());
  if constexpr (std::is_void_v<T>) {
    return json(nullptr);
  } else {
    return json(std::move(*result));
  }
}

Result<json> count_icons(const std::string& path, const Args& args) {
  auto db = store::open_search_db(path);
  if (!db) return fail(db.error());
  const auto library = args.optional_text("library");
  const auto match = args.optional_text("match");
  auto stmt = store::prepare(db->get(),
                             "SELECT (SELECT count(*) FROM icons_fts),"
                             "(SELECT count(*) FROM icons WHERE ?1 IS NULL OR library=?1),"
                             "(SELECT count(*) FROM icons WHERE (?1 IS NULL OR library=?1) AND ?2 IS NOT NULL AND "
                             "id IN (SELECT rowid FROM icons_fts WHERE icons_fts MATCH ?2))");
  if (!stmt) return fail(stmt.error());
  if (auto ok = store::bind_all(stmt->get(), {library ? store::SqlValue(*library) : store::SqlValue(),
                                              match ? store::SqlValue(*match) : store::SqlValue()});
      !ok) {
    return fail(ok.error());
  }
  auto row = store::step(stmt->get());
  if (!row) return fail(row.error());
  json counts = json::object();
  const char* keys[] = {"ftsRows", "icons", "matches"};
  for (int i = 0; i < 3; ++i) {
    auto value = store::column_int(stmt->get(), i);
    if (!value) return fail(value.error());
    counts[keys[i]] = *value;
  }
  return counts;
}

using Operation = std::function<Result<json>(const std::string& db, const Args& args)>;

// One line per operation; the name is the one the data layer gives it.
const std::map<std::string_view, Operation>& operations() {
  static const std::map<std::string_view, Operation> table{
      {"load_libraries", [](auto& db, auto&) { return answer(store::load_libraries(db)); }},
      {"favorite_job",
       [](auto& db, auto& a) { return answer(store::favorite_job(db, a.integer("id"), a.boolean("value"))); }},
      {"remove_library_job", [](auto& db, auto& a) { return answer(store::remove_library_job(db, a.text("prefix"))); }},
      {"restore_library_job",
       [](auto& db, auto& a) { return answer(store::restore_library_job(db, a.text("prefix"))); }},
      {"purge_library_job", [](auto& db, auto& a) { return answer(store::purge_library_job(db, a.text("prefix"))); }},
      {"rename_library_job",
       [](auto& db, auto& a) { return answer(store::rename_library_job(db, a.text("prefix"), a.text("name"))); }},
      {"removed_libraries_job", [](auto& db, auto&) { return answer(store::removed_libraries_job(db)); }},
      {"removed_library_preview_job",
       [](auto& db, auto& a) {
         return answer(store::removed_library_preview_job(db, a.text("prefix"), a.optional_integer("limit")));
       }},
      {"icon_aliases_job", [](auto& db, auto& a) { return answer(store::icon_aliases_job(db, a.integer("id"))); }},
      {"set_icon_aliases_job",
       [](auto& db, auto& a) { return answer(store::set_icon_aliases_job(db, a.integer("id"), a.texts("labels"))); }},
      {"record_recent_icon_job",
       [](auto& db, auto& a) { return answer(store::record_recent_icon_job(db, a.integer("iconId"))); }},
      {"recent_icons_job",
       [](auto& db, auto& a) { return answer(store::recent_icons_job(db, a.optional_count("limit"))); }},
      {"remove_recent_icon_job",
       [](auto& db, auto& a) { return answer(store::remove_recent_icon_job(db, a.integer("id"))); }},
      {"clear_recent_icons_job", [](auto& db, auto&) { return answer(store::clear_recent_icons_job(db)); }},
      {"record_library_use_job",
       [](auto& db, auto& a) { return answer(store::record_library_use_job(db, a.text("prefix"), a.text("action"))); }},
      {"library_usage_job", [](auto& db, auto&) { return answer(store::library_usage_job(db)); }},
      {"search_job",
       [](auto& db, auto& a) {
         return answer(store::search_job(db, {a.text("query"), a.optional_text("library"), a.boolean("favorites"),
                                              a.count("page"), a.text("style"), a.count("pageSize")}));
       }},
      {"similar_icons_job", [](auto& db, auto& a) { return answer(store::similar_icons_job(db, a.integer("id"))); }},
      {"count_icons", count_icons},
  };
  return table;
}

Result<json> install_file(const std::string& db, const std::string& file) {
  auto text = files::read_file(file);
  if (!text) return fail("cannot read " + file + ": " + text.error());
  json document = json::parse(*text, nullptr, false);
  if (document.is_discarded()) return fail(file + " is not JSON");
  return answer(store::install_collection(db, document));
}

Result<json> run(int argc, char** argv) {
  const std::string db = argv[1];
  const std::string_view command = argv[2];
  if (auto ok = store::init_db(db); !ok) return fail(ok.error());
  if (command == "seed") return answer(store::seed_builtin_libraries(db));
  if (command == "install") {
    if (argc != 4) throw ArgError{"install needs one FILE"};
    return install_file(db, argv[3]);
  }
  const auto& table = operations();
  const auto found = table.find(command);
  if (found == table.end()) throw ArgError{"unknown operation " + std::string(command)};
  json args = json::object();
  if (argc == 4) {
    args = json::parse(argv[3], nullptr, false);
    if (args.is_discarded() || !args.is_object()) throw ArgError{"arguments must be a JSON object"};
  }
  return found->second(db, Args(std::move(args)));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::cerr << "usage: kemrit-dbtool DB seed | install FILE | OPERATION ['JSON']\n";
    return 2;
  }
  try {
    auto result = run(argc, argv);
    if (!result) {
      std::cerr << result.error() << '\n';
      return 1;
    }
    std::cout << result->dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    return 0;
  } catch (const ArgError& error) {
    std::cerr << "kemrit-dbtool: " << error.text << '\n';
    return 2;
  }
}
