#pragma once
// Small icon databases for the search and ranking tests: a current schema,
// sets and icons written as raw rows, and their full-text rows built by the
// product's own rebuild.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "store/db.h"
#include "store/fts.h"
#include "support/temp_dir.h"

namespace kemrit::testing {

struct FixtureIcon {
  std::string library;
  std::string name;
  std::string style = "line";
  int favorite = 0;
};

inline std::string sql_text(const std::string& text) {
  std::string out = "'";
  for (char ch : text) {
    out += ch;
    if (ch == '\'') out += '\'';
  }
  return out + "'";
}

// Writes the sets (one libraries row per distinct prefix, "Name of <prefix>")
// and the icons with ids 1, 2, ... in list order, then the full-text rows.
inline void write_fixture(const std::string& path, const std::vector<FixtureIcon>& icons) {
  if (auto ok = store::init_db(path); !ok) throw std::runtime_error(ok.error());
  std::string sql;
  std::vector<std::string> prefixes;
  std::int64_t id = 0;
  for (const auto& icon : icons) {
    if (std::find(prefixes.begin(), prefixes.end(), icon.library) == prefixes.end()) {
      prefixes.push_back(icon.library);
      sql += "INSERT INTO libraries VALUES(" + sql_text(icon.library) + "," +
             sql_text("Name of " + icon.library) + ",'MIT','https://license/" + icon.library +
             "',0);";
    }
    sql += "INSERT INTO icons(id,library,name,body,width,height,favorite,style) VALUES(" +
           std::to_string(++id) + "," + sql_text(icon.library) + "," + sql_text(icon.name) +
           ",'<path/>',24,24," + std::to_string(icon.favorite) + "," + sql_text(icon.style) + ");";
  }
  raw_sql(path, sql);
  auto db = store::open_db(path);
  if (!db) throw std::runtime_error(db.error());
  if (auto ok = store::rebuild_icon_fts(db->get(), std::nullopt); !ok) {
    throw std::runtime_error(ok.error());
  }
}

// "library/name" of each item, in order: short to compare, easy to read.
inline std::vector<std::string> item_keys(const nlohmann::json& items) {
  std::vector<std::string> out;
  for (const auto& item : items) {
    out.push_back(item["library"].get<std::string>() + "/" + item["name"].get<std::string>());
  }
  return out;
}

}  // namespace kemrit::testing
