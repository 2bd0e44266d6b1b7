#include "store/search.h"

#include <chrono>
#include <utility>
#include <vector>

#include "chinese/expand.h"
#include "common/text.h"
#include "store/db.h"
#include "store/search_connections.h"
#include "store/search_parts.h"

namespace kemrit::store {

namespace {

using Clock = std::chrono::steady_clock;

// From this schema version on, user-given alias labels take part in search.
constexpr std::int64_t kAliasVersion = 8;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A LIKE pattern that finds `text` anywhere, with \, % and _ taken literally.
std::string contains_pattern(std::string_view text) {
  std::string out = "%";
  for (char ch : text) {
    if (ch == '\\' || ch == '%' || ch == '_') out += '\\';
    out += ch;
  }
  out += '%';
  return out;
}

SearchResult answer(std::vector<IconItem> items, std::int64_t total, std::optional<std::string> matched,
                    Clock::time_point start) {
  return SearchResult{std::move(items), total, std::move(matched), ms_since(start)};
}

}  // namespace

Result<SearchResult> run_search(const std::string& path, const SearchRequest& request) {
  return run_search_by(SearchWay::any, path, request);
}

Result<SearchResult> run_search_by(SearchWay way, const std::string& path, const SearchRequest& given) {
  if (given.page_size == 0 || given.page_size > kMaxPageSize) return fail("Invalid page size");
  const auto start = Clock::now();

  auto connection = check_out_search_connection(path);
  if (!connection) return fail(connection.error());
  sqlite3* db = connection->get();

  PreparedSearch request;
  request.query = given.query;
  request.expression = chinese::expand_chinese_query(given.query);
  request.library = &given.library;
  request.favorites = given.favorites;
  request.page = given.page;
  request.page_size = given.page_size;

  // One snapshot for every statement of the search. The version is its first
  // read; data_version, read after it, belongs to that snapshot.
  auto snapshot = Transaction::begin_read(db);
  if (!snapshot) return fail(snapshot.error());
  auto version = schema_version(db);
  if (!version) return fail(version.error());
  if (auto ok = connection->sync(); !ok) return fail(ok.error());
  request.aliases = *version >= kAliasVersion;

  request.trimmed = text::trim(given.query);
  request.lq = text::to_lower(request.trimmed);
  request.like = contains_pattern(request.lq);
  request.exact = text::join(text::split_white_space(request.lq), "-");

  // Nothing to search for (only punctuation, say): answered before the style
  // is even looked at.
  if (request.expression.empty() && !request.trimmed.empty()) {
    return answer({}, 0, std::nullopt, start);
  }
  if (given.style == "line" || given.style == "fill") {
    request.style = given.style;
  } else if (given.style != "all") {
    return fail("Invalid icon style");
  }

  Result<SearchOutcome> outcome = fail("");
  if (way != SearchWay::statements_only) outcome = search_in_one_pass(*connection, request);
  if (!outcome && way != SearchWay::one_pass_only) outcome = search_by_statements(db, request);
  if (!outcome) return fail(outcome.error());
  if (auto ok = snapshot->commit(); !ok) return fail(ok.error());
  return answer(std::move(outcome->items), outcome->total, std::move(outcome->matched), start);
}

Result<SearchResult> search_job(const std::string& path, const SearchRequest& request) {
  return run_search(path, request);
}

}  // namespace kemrit::store
