/*
 * Covers the path from an icon-set JSON document into the database. resolve_icon follows an alias
 * chain to its icon, combines flips, quarter turns and sizes, and wraps the body in one transform
 * group. install_collection checks the whole document first, and only then updates the set's
 * icons, library row and full-text rows, keeping the ids of names that stay.
 * seed_builtin_libraries installs the embedded sets, skipping any already present or listed in
 * removed_libraries. The Install fixture gives each test a fresh database from init_db.
 */
#include "store/install.h"

#include <gtest/gtest.h>

#include <map>

#include "store/db.h"
#include "store/libraries.h"
#include "store/records_json.h"
#include "support/temp_dir.h"

namespace kemrit::store {
namespace {

using nlohmann::json;
using testing::query_text;
using testing::raw_sql;
using testing::TempDir;

// A set with root size 24 x 24 and one entry per transform case.
const json kTransforms = json::parse(R"({
  "prefix": "test", "width": 24, "height": 24,
  "icons": {
    "plain": {"body": "<path/>"},
    "h-flip": {"body": "<path/>", "hFlip": true},
    "v-flip": {"body": "<path/>", "vFlip": true},
    "h-flip-text": {"body": "<path/>", "hFlip": "true"},
    "flip-turn": {"body": "<path/>", "hFlip": true, "rotate": 1},
    "all-three": {"body": "<path/>", "hFlip": true, "vFlip": true, "rotate": 1},
    "turn-4": {"body": "<path/>", "rotate": 4},
    "turn-minus-1": {"body": "<path/>", "rotate": -1},
    "turn-5": {"body": "<path/>", "rotate": 5},
    "turn-float": {"body": "<path/>", "rotate": 1.0},
    "odd": {"body": "<path/>", "width": 25, "height": 17, "rotate": 2},
    "width-fraction": {"body": "<path/>", "width": 20.5},
    "width-exponent": {"body": "<path/>", "width": 1e2},
    "width-too-big": {"body": "<path/>", "width": 9223372036854775808},
    "no-body": {"rotate": 3},
    "star-fill": {"body": "<star/>", "hFlip": true}
  },
  "aliases": {
    "mirror-back": {"parent": "star-fill", "hFlip": true},
    "turned": {"parent": "plain", "rotate": 1},
    "wider": {"parent": "odd", "width": 30},
    "favorite": {"parent": "mirror-back"}
  }
})");

// Expected body and size for one name of kTransforms after resolve_icon.
struct ResolveCase {
  std::string name;
  std::string body;
  std::int64_t width;
  std::int64_t height;
};

TEST(ResolveIcon, AppliesFlipsRotationAndSizesAsTheDocumentSays) {
  // hFlip becomes translate(width 0) scale(-1 1) and vFlip becomes translate(0 height) scale(1
  // -1), in that order and before any rotation. rotate counts quarter turns modulo 4 about the
  // centre, so -1 gives 270 and 5 gives 90, and odd's 25 x 17 turns about 12.5 8.5. Only a JSON
  // boolean flips and only an integer turns, so the text "true" and 1.0 do nothing. A width of
  // 20.5, 1e2, or one past the int64 range is not taken, and the root 24 stays.
  const std::vector<ResolveCase> cases = {
      {"plain", "<path/>", 24, 24},
      {"h-flip", R"x(<g transform="translate(24 0) scale(-1 1)"><path/></g>)x", 24, 24},
      {"v-flip", R"x(<g transform="translate(0 24) scale(1 -1)"><path/></g>)x", 24, 24},
      {"h-flip-text", "<path/>", 24, 24},
      {"flip-turn", R"x(<g transform="translate(24 0) scale(-1 1) rotate(90 12 12)"><path/></g>)x", 24, 24},
      {"all-three",
       R"x(<g transform="translate(24 0) scale(-1 1) translate(0 24) scale(1 -1) rotate(90 12 12)"><path/></g>)x", 24,
       24},
      {"turn-4", "<path/>", 24, 24},
      {"turn-minus-1", R"x(<g transform="rotate(270 12 12)"><path/></g>)x", 24, 24},
      {"turn-5", R"x(<g transform="rotate(90 12 12)"><path/></g>)x", 24, 24},
      {"turn-float", "<path/>", 24, 24},
      {"odd", R"x(<g transform="rotate(180 12.5 8.5)"><path/></g>)x", 25, 17},
      {"width-fraction", "<path/>", 24, 24},
      {"width-exponent", "<path/>", 24, 24},
      {"width-too-big", "<path/>", 24, 24},
      {"no-body", R"x(<g transform="rotate(270 12 12)"></g>)x", 24, 24},
      {"star-fill", R"x(<g transform="translate(24 0) scale(-1 1)"><star/></g>)x", 24, 24},
      // The alias's own hFlip replaces the parent's: mirrored once.
      {"mirror-back", R"x(<g transform="translate(24 0) scale(-1 1)"><star/></g>)x", 24, 24},
      {"turned", R"x(<g transform="rotate(90 12 12)"><path/></g>)x", 24, 24},
      {"wider", R"x(<g transform="rotate(180 15 8.5)"><path/></g>)x", 30, 17},
      // Two aliases deep.
      {"favorite", R"x(<g transform="translate(24 0) scale(-1 1)"><star/></g>)x", 24, 24},
  };
  for (const auto& c : cases) {
    auto icon = resolve_icon(kTransforms, "test", c.name);
    ASSERT_TRUE(icon.has_value()) << c.name << ": " << icon.error();
    EXPECT_EQ(icon->body, c.body) << c.name;
    EXPECT_EQ(icon->width, c.width) << c.name;
    EXPECT_EQ(icon->height, c.height) << c.name;
  }
}

TEST(ResolveIcon, AnAliasTakesTheStyleOfTheIconItResolvesTo) {
  // "favorite" alone would be "other"; its chain ends at star-fill.
  EXPECT_EQ(resolve_icon(kTransforms, "test", "star-fill")->style, "fill");
  EXPECT_EQ(resolve_icon(kTransforms, "test", "mirror-back")->style, "fill");
  EXPECT_EQ(resolve_icon(kTransforms, "test", "favorite")->style, "fill");
  EXPECT_EQ(resolve_icon(kTransforms, "test", "plain")->style, "other");
}

TEST(ResolveIcon, SizeFallsBackToSixteenWithoutRootSize) {
  const json document = json::parse(R"({"prefix":"t","icons":{"a":{"body":"","width":20.5},
                                        "b":{"body":"","height":7}}})");
  // With no root size the default is 16: the fractional 20.5 is refused just like a missing width,
  // while b's integer height 7 is taken.
  EXPECT_EQ(resolve_icon(document, "t", "a")->width, 16);
  EXPECT_EQ(resolve_icon(document, "t", "a")->height, 16);
  EXPECT_EQ(resolve_icon(document, "t", "b")->width, 16);
  EXPECT_EQ(resolve_icon(document, "t", "b")->height, 7);
}

// A document whose aliases c1 -> c2 -> ... -> cN lead to one icon.
json alias_chain(int length) {
  // The one real icon is 'end'; each alias c points one step further along the chain.
  json document = {{"prefix", "chain"}, {"icons", {{"end", {{"body", "<e/>"}}}}}};
  for (int i = 1; i <= length; ++i) {
    // cN points at end and each earlier alias at its successor; for length 3 the chain is c1 -> c2
    // -> c3 -> end.
    const std::string parent = i == length ? "end" : "c" + std::to_string(i + 1);
    document["aliases"]["c" + std::to_string(i)] = {{"parent", parent}};
  }
  return document;
}

TEST(ResolveIcon, AliasChainsReachTheirIconThroughAtMostTenAliases) {
  // c1 in a chain of 10 is ten alias hops from end, the most allowed; at length 11 it is one too
  // many, while c2 of that same chain is again ten hops away.
  EXPECT_TRUE(find_icon_entry(alias_chain(10), "c1", 0).has_value());
  EXPECT_FALSE(find_icon_entry(alias_chain(11), "c1", 0).has_value());
  EXPECT_TRUE(find_icon_entry(alias_chain(11), "c2", 0).has_value());
  // resolve_icon reports the over-long chain under the name it was asked for.
  EXPECT_EQ(resolve_icon(alias_chain(11), "chain", "c1").error(), "Invalid icon c1");
}

TEST(CollectionInfo, DefaultsForMissingOrNonTextMembers) {
  // A license given as an object supplies title and url. In the second case, the name 5 falls back
  // to the prefix, the bare text license to the fixed default text, and the url to empty.
  const auto full =
      read_collection_info(json::parse(R"({"info":{"name":"N","license":{"title":"MIT","url":"u"}}})"), "p");
  EXPECT_EQ(full.name, "N");
  EXPECT_EQ(full.license, "MIT");
  EXPECT_EQ(full.url, "u");
  const auto bare = read_collection_info(json::parse(R"({"info":{"name":5,"license":"MIT"}})"), "p");
  EXPECT_EQ(bare.name, "p");
  EXPECT_EQ(bare.license, "查看来源许可");
  EXPECT_EQ(bare.url, "");
}

TEST(CollectionIconNames, SortedByBytesWithoutDuplicates) {
  const json document =
      json::parse(R"({"icons":{"b":{},"a":{},"Z":{},"é":{}},"aliases":{"a":{"parent":"b"},"c":{"parent":"b"}}})");
  EXPECT_EQ(*collection_icon_names(document), (std::vector<std::string>{"Z", "a", "b", "c", "é"}));
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(init_db(path_).has_value()); }
  // Returns the result as compact JSON, or the error text after 'error: ', so each check compares
  // a single string.
  std::string install(const json& document) {
    auto result = install_collection(path_, document);
    return result ? json(*result).dump() : "error: " + result.error();
  }
  std::string sql(const std::string& text) { return query_text(path_, text); }

  TempDir dir_;
  std::string path_ = dir_.file("icons.sqlite");
};

TEST_F(Install, DocumentErrorsInTheirOrderChangeNothing) {
  // Installs and then removes the set, so the database holds a removal mark that a failed install
  // must leave standing.
  ASSERT_EQ(install(json::parse(R"({"prefix":"test","icons":{"a":{"body":"<a/>"}}})")),
            R"({"count":1,"prefix":"test"})");
  ASSERT_TRUE(remove_library_job(path_, "test").has_value());
  // Every table an install touches, read as one string.
  const std::string before = sql("SELECT * FROM icons") + sql("SELECT * FROM libraries") +
                             sql("SELECT * FROM removed_libraries") + sql("SELECT rowid,* FROM icons_fts");

  // Cases in the order the checks run: first the prefix (a non-object document or a non-string
  // prefix counts as missing), then the icons object, then each alias. An alias whose parent is
  // absent, not a string, or part of a cycle is an invalid icon named after the alias. The first
  // alias case also carries a valid new body that must not be written.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"([1,2])", "Collection prefix missing"},
      {R"({"icons":{"a":{}}})", "Collection prefix missing"},
      {R"({"prefix":7,"icons":{"a":{}}})", "Collection prefix missing"},
      {R"({"prefix":"test"})", "Collection has no icons"},
      {R"({"prefix":"test","icons":["a"]})", "Collection has no icons"},
      {R"({"prefix":"test","icons":{"a":{"body":"<new/>"}},"aliases":{"lost":{"parent":"gone"}}})",
       "Invalid icon lost"},
      {R"({"prefix":"test","icons":{"a":{}},"aliases":{"odd":{"parent":3}}})", "Invalid icon odd"},
      {R"({"prefix":"test","icons":{"a":{}},"aliases":{"x":{"parent":"y"},"y":{"parent":"x"}}})", "Invalid icon x"},
  };
  for (const auto& [document, error] : cases) {
    EXPECT_EQ(install(json::parse(document)), "error: " + error) << document;
  }
  // The over-long chain is refused here just as it is at resolve time.
  EXPECT_EQ(install(alias_chain(11)), "error: Invalid icon c1");
  EXPECT_EQ(sql("SELECT * FROM icons") + sql("SELECT * FROM libraries") + sql("SELECT * FROM removed_libraries") +
                sql("SELECT rowid,* FROM icons_fts"),
            before);
}

TEST_F(Install, WritesEveryNameWithItsFullTextRow) {
  // kTransforms holds 16 icons and 4 aliases, so 20 rows; the chain of 10 adds 10 aliases plus
  // end, so 11; 31 in all.
  ASSERT_EQ(install(kTransforms), R"({"count":20,"prefix":"test"})");
  EXPECT_EQ(install(alias_chain(10)), R"({"count":11,"prefix":"chain"})");
  EXPECT_EQ(sql("SELECT count(*) FROM icons"), "31\n");
  // Each icon has a full-text row under its own id, whose name is the icon name with hyphens
  // turned into spaces.
  EXPECT_EQ(sql("SELECT count(*) FROM icons i JOIN icons_fts f ON f.rowid=i.id "
                "WHERE f.name=replace(i.name,'-',' ')"),
            "31\n");
  // An alias is stored with its resolved body and with the style of the icon at the end of its
  // chain.
  EXPECT_EQ(sql("SELECT body, style FROM icons WHERE name='favorite'"),
            "<g transform=\"translate(24 0) scale(-1 1)\"><star/></g>|fill\n");
  // With no info object, the name falls back to the prefix, the license to the default text and
  // the url to empty; count is the number of names written.
  EXPECT_EQ(sql("SELECT * FROM libraries"), "test|test|查看来源许可||20\nchain|chain|查看来源许可||11\n");
}

TEST_F(Install, ReinstallKeepsIdsFavouritesAndTheUsersName) {
  const json first = json::parse(R"({"prefix":"test",
    "info":{"name":"Set One","license":{"title":"MIT","url":"u1"}},
    "icons":{"a":{"body":"<a/>"},"b":{"body":"<b/>"},"c":{"body":"<c/>"}}})");
  ASSERT_EQ(install(first), R"({"count":3,"prefix":"test"})");
  // Ids are kept as the text query_text returns, newline included, so they compare directly after
  // the reinstall; stoll stops at the newline.
  const std::string id_b = sql("SELECT id FROM icons WHERE name='b'");
  const std::string id_c = sql("SELECT id FROM icons WHERE name='c'");
  // Gives the set user data of each kind, then removes it, so the reinstall must also clear the
  // removal.
  ASSERT_TRUE(rename_library_job(path_, "test", "Mine").has_value());
  ASSERT_TRUE(favorite_job(path_, std::stoll(id_b), true).has_value());
  ASSERT_TRUE(record_recent_icon_job(path_, std::stoll(id_c)).has_value());
  ASSERT_TRUE(set_icon_aliases_job(path_, std::stoll(id_c), {"see"}).has_value());
  ASSERT_TRUE(remove_library_job(path_, "test").has_value());

  // b changes, c vanishes, d is new, and a turns into an alias of b.
  const json second = json::parse(R"({"prefix":"test",
    "info":{"name":"Set Two","license":{"title":"ISC","url":"u2"}},
    "icons":{"b":{"body":"<b2/>","width":32},"d":{"body":"<d/>"}},
    "aliases":{"a":{"parent":"b","vFlip":true}}})");
  ASSERT_EQ(install(second), R"({"count":3,"prefix":"test"})");

  EXPECT_EQ(sql("SELECT id FROM icons WHERE name='b'"), id_b);
  // a now resolves through b: b's width 32 and, with no root size, height 16, so the vFlip is
  // translate(0 16). a's favourite is 0, while b keeps its 1.
  EXPECT_EQ(sql("SELECT name, body, width, favorite FROM icons ORDER BY name"),
            "a|<g transform=\"translate(0 16) scale(1 -1)\"><b2/></g>|32|0\n"
            "b|<b2/>|32|1\n"
            "d|<d/>|16|0\n");
  // The user's name Mine outlives the new info name, while license and url follow the document.
  EXPECT_EQ(sql("SELECT * FROM libraries"), "test|Mine|ISC|u2|3\n");
  EXPECT_EQ(sql("SELECT count(*) FROM removed_libraries"), "0\n");
  // The vanished icon takes its recent entry along; its aliases stay.
  EXPECT_EQ(sql("SELECT count(*) FROM recent_icons"), "0\n");
  EXPECT_EQ(sql("SELECT label FROM icon_aliases WHERE name='c'"), "see\n");
  // The full-text rows match the current names a, b and d, with none left for c.
  EXPECT_EQ(sql("SELECT f.name FROM icons_fts f JOIN icons i ON i.id=f.rowid ORDER BY f.name"), "a\nb\nd\n");
  EXPECT_EQ(sql("SELECT count(*) FROM icons_fts"), "3\n");
}

TEST_F(Install, AnEmptyIconsObjectEmptiesTheSet) {
  // An empty icons object passes the check that rejects a missing or array value, and it removes
  // every icon of the set.
  ASSERT_EQ(install(json::parse(R"({"prefix":"test","icons":{"a":{},"b":{}}})")), R"({"count":2,"prefix":"test"})");
  EXPECT_EQ(install(json::parse(R"({"prefix":"test","icons":{}})")), R"({"count":0,"prefix":"test"})");
  EXPECT_EQ(sql("SELECT count(*) FROM icons") + sql("SELECT count(*) FROM icons_fts"), "0\n0\n");
  EXPECT_EQ(sql("SELECT count FROM libraries"), "0\n");
}

// The counts of the embedded editions: lucide has 1942 icons and tabler 6268
// in the pinned packages.
const std::map<std::string, std::int64_t> kBuiltinCounts = {
    {"eva", 490 + 0},        {"lucide", 1942 + 219}, {"ic", 10956 + 958},
    {"mingcute", 3336 + 28}, {"tabler", 6268 + 194}, {"uil", 1216 + 28},
};

TEST_F(Install, SeedingInstallsTheSixSetsOnceAndNeverARemovedOne) {
  // The counts in libraries include aliases: lucide's 2161 rows are its 1942 icons plus 219
  // aliases.
  ASSERT_TRUE(seed_builtin_libraries(path_).has_value());
  std::map<std::string, std::int64_t> counts;
  const auto libraries = load_libraries(path_);
  ASSERT_TRUE(libraries.has_value()) << libraries.error();
  for (const auto& library : *libraries) {
    counts[library.prefix] = library.count;
  }
  EXPECT_EQ(counts, kBuiltinCounts);
  EXPECT_EQ(sql("SELECT library, count(*) FROM icons GROUP BY library ORDER BY library"),
            "eva|490\nic|11914\nlucide|2161\nmingcute|3364\ntabler|6462\nuil|1244\n");
  // 25635 is the sum of the six counts, one full-text row per icon row.
  EXPECT_EQ(sql("SELECT count(*) FROM icons_fts"), "25635\n");
  // rowid order is installation order.
  EXPECT_EQ(sql("SELECT prefix FROM libraries ORDER BY rowid"), "eva\nlucide\nic\nmingcute\ntabler\nuil\n");

  // A second seed must change nothing; the same highest id and row count show that no set was
  // reinstalled.
  const std::string snapshot = sql("SELECT max(id), count(*) FROM icons");
  ASSERT_TRUE(seed_builtin_libraries(path_).has_value());
  EXPECT_EQ(sql("SELECT max(id), count(*) FROM icons"), snapshot);

  // remove keeps uil's library row and marks the set removed; purge also deletes eva's row and
  // icons but keeps the mark. Seeding brings back neither.
  ASSERT_TRUE(remove_library_job(path_, "uil").has_value());
  ASSERT_TRUE(purge_library_job(path_, "eva").has_value());
  ASSERT_TRUE(seed_builtin_libraries(path_).has_value());
  EXPECT_EQ(sql("SELECT prefix FROM libraries ORDER BY prefix"), "ic\nlucide\nmingcute\ntabler\nuil\n");
  EXPECT_EQ(sql("SELECT prefix FROM removed_libraries ORDER BY prefix"), "eva\nuil\n");
  EXPECT_EQ(sql("SELECT count(*) FROM icons WHERE library='eva'"), "0\n");
}

TEST_F(Install, SeedingPassesOverASetRemovedBeforeItsFirstInstallation) {
  // Marks four sets removed in a database never seeded, so only eva and uil get installed.
  raw_sql(path_, "INSERT INTO removed_libraries VALUES('lucide'),('ic'),('mingcute'),('tabler')");
  ASSERT_TRUE(seed_builtin_libraries(path_).has_value());
  EXPECT_EQ(sql("SELECT prefix FROM libraries ORDER BY prefix"), "eva\nuil\n");
}

}  // namespace
}  // namespace kemrit::store
