/*
 * Tests the project store and the SVG validator it uses. The Projects fixture gives each test a
 * fresh database file in a temporary directory, and init_db must succeed in SetUp before any job
 * runs against that path. The tests drive project create, rename, list and delete jobs, and asset
 * add and remove jobs, then check results through the load functions or raw SQL. The SvgDocument
 * tests call is_svg_document directly, and they cover XML well-formedness, the XML declaration,
 * namespace scoping and very deep nesting.
 */
#include "store/projects.h"

#include <gtest/gtest.h>

#include <string>

#include "store/db.h"
#include "store/svg_document.h"
#include "support/temp_dir.h"

namespace kemrit::store {
namespace {

using testing::query_text;
using testing::raw_sql;
using testing::TempDir;

// The error text, or "" for a success.
template <class T>
std::string error_of(const Result<T>& result) {
  // Turns a success into the empty string, so one EXPECT_EQ against an expected message also
  // checks for success when that message is empty.
  return result ? std::string() : result.error();
}

// This is 62 bytes long, which is the length the AssetLimits query expects for the row stored with
// the default SVG.
constexpr const char* kSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><path d=\"M0 0\"/></svg>";

class Projects : public ::testing::Test {
 protected:
  // An ASSERT in SetUp stops the test, so no test body runs against a database that failed to
  // initialise.
  void SetUp() override { ASSERT_TRUE(init_db(path).has_value()); }

  // Records a failure without stopping the test and returns -1, so later checks still run and fail
  // visibly.
  std::int64_t create(const std::string& name) {
    auto id = project_create_job(path, name);
    EXPECT_TRUE(id.has_value()) << name << ": " << error_of(id);
    return id.value_or(-1);
  }

  // The parameters take kind before title, but Asset is built in field order: key, title, kind,
  // svg, license, source.
  static Asset asset(std::string key, std::string kind = "icon", std::string title = "t", std::string svg = kSvg) {
    return Asset{std::move(key), std::move(title), std::move(kind), std::move(svg), "MIT", "src"};
  }

  // Returns one name per line in the order load_projects gives them, or the error text, so a
  // mismatch prints in full.
  std::string names() {
    auto list = load_projects(path);
    if (!list) return "error: " + list.error();
    std::string out;
    for (const auto& p : *list) out += p.name + "\n";
    return out;
  }

  // dir is declared before path, so it is built first and path can be derived from it.
  TempDir dir;
  std::string path = dir.file("icons.sqlite");
};

// Trimming removes tabs, ASCII spaces and U+3000 at both ends but keeps the inner space, and a
// name already present yields the existing id instead of an error or a second row.
TEST_F(Projects, CreateTrimsAndReturnsTheSameIdForTheSameName) {
  const auto id = create("  设计 稿\t");
  EXPECT_EQ(create("设计 稿"), id);
  EXPECT_EQ(create("\u3000设计 稿 "), id);
  EXPECT_EQ(query_text(path, "SELECT id||'|'||name FROM projects"), std::to_string(id) + "|设计 稿\n");
  EXPECT_NE(create("设计"), id);
}

// The limit counts characters, not bytes: 60 three-byte characters make 180 bytes and are still
// accepted.
TEST_F(Projects, NameLengthIsCheckedInCharactersAfterTrimming) {
  std::string sixty_chinese;
  for (int i = 0; i < 60; ++i) sixty_chinese += "图";
  ASSERT_EQ(sixty_chinese.size(), 180u);
  EXPECT_TRUE(project_create_job(path, sixty_chinese).has_value());
  EXPECT_TRUE(project_create_job(path, std::string(60, 'a')).has_value());

  // The empty name, blanks that trim to nothing (U+00A0 included) and 61 characters all fail with
  // the same message, for rename as well as create.
  for (const std::string& bad : {std::string(), std::string("  \u00a0 "), std::string(61, 'a')}) {
    EXPECT_EQ(error_of(project_create_job(path, bad)), "项目名称需为 1–60 个字符") << bad;
    EXPECT_EQ(error_of(project_rename_job(path, 1, bad)), "项目名称需为 1–60 个字符") << bad;
  }
  // Rejected before the database is opened: a path that cannot be opened
  // still gets the length message.
  EXPECT_EQ(error_of(project_create_job(dir.file("missing/x.sqlite"), "")), "项目名称需为 1–60 个字符");
}

// The new name is compared after trimming, so " Alpha " collides with Alpha, and the failed rename
// leaves both rows unchanged.
TEST_F(Projects, RenameOntoAnotherNameFailsAndChangesNothing) {
  const auto a = create("Alpha");
  const auto b = create("Beta");
  EXPECT_EQ(error_of(project_rename_job(path, b, " Alpha ")), "已存在同名项目");
  EXPECT_EQ(names(), "Alpha\nBeta\n");

  // Renaming a project to its own name is not counted as a clash.
  EXPECT_TRUE(project_rename_job(path, a, "Alpha").has_value());  // its own name
  EXPECT_TRUE(project_rename_job(path, a, " Gamma ").has_value());
  EXPECT_TRUE(project_rename_job(path, 999, "Delta").has_value());  // unknown id: no error
  EXPECT_EQ(names(), "Beta\nGamma\n");
}

// Names sort by raw bytes, so uppercase ASCII comes before lowercase and the multi-byte Chinese
// name comes last.
TEST_F(Projects, ListedInByteOrderOfNames) {
  for (const char* name : {"图标", "beta", "Zeta", "alpha", "Alpha"}) create(name);
  EXPECT_EQ(names(), "Alpha\nZeta\nalpha\nbeta\n图标\n");
  auto list = load_projects(path);
  ASSERT_TRUE(list.has_value());
  // Ids follow creation order in the fresh database, so Alpha, created fifth, has id 5.
  EXPECT_EQ(list->front().id, 5);
}

// Adding a key that already exists updates title, svg, license and source but keeps the stored
// kind and the asset's place in the list.
TEST_F(Projects, ReaddedKeyKeepsKindAndPlaceWithNewContent) {
  const auto p = create("P");
  ASSERT_TRUE(project_add_job(path, p, asset("a", "icon", "first")).has_value());
  ASSERT_TRUE(project_add_job(path, p, asset("b")).has_value());
  const std::string svg2 = "<svg viewBox=\"0 0 1 1\"/>";
  ASSERT_TRUE(project_add_job(path, p, Asset{"a", "second", "illustration", svg2, "L2", "S2"}).has_value());

  // The list shows newest keys first: b before a, because the second add of a did not move it.
  auto assets = load_project_assets(path, p);
  ASSERT_TRUE(assets.has_value());
  ASSERT_EQ(assets->size(), 2u);
  EXPECT_EQ((*assets)[0].key, "b");
  const Asset& a = (*assets)[1];
  EXPECT_EQ(a.key, "a");
  EXPECT_EQ(a.title, "second");
  EXPECT_EQ(a.kind, "icon");
  EXPECT_EQ(a.svg, svg2);
  EXPECT_EQ(a.license, "L2");
  EXPECT_EQ(a.source, "S2");

  // A new key goes to the front.
  ASSERT_TRUE(project_add_job(path, p, asset("c")).has_value());
  EXPECT_EQ(load_project_assets(path, p)->front().key, "c");  // a new key comes first
}

// Limits: kind is case-sensitive ("Icon" and empty fail), key up to 300 bytes, title up to 1000
// bytes, SVG up to 5242880 bytes. Each overflow gives the same message.
TEST_F(Projects, AssetLimits) {
  const auto p = create("P");
  // Pads with spaces so the total size is exact. For 5242880 bytes: 5 for the opening tag, 6 for
  // the closing tag, 5242869 spaces.
  auto sized_svg = [](std::size_t bytes) {
    std::string svg = "<svg>";
    svg += std::string(bytes - svg.size() - 6, ' ');
    svg += "</svg>";
    return svg;
  };
  struct Case {
    const char* what;
    Asset asset;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {"kind Icon", asset("k", "Icon"), "素材信息无效或 SVG 超过 5 MB"},
      {"kind empty", asset("k", ""), "素材信息无效或 SVG 超过 5 MB"},
      {"kind illustration", asset("k", "illustration"), ""},
      {"key 300 bytes", asset(std::string(300, 'k')), ""},
      {"key 301 bytes", asset(std::string(301, 'k')), "素材信息无效或 SVG 超过 5 MB"},
      {"title 1000 bytes", asset("k", "icon", std::string(1000, 't')), ""},
      {"title 1001 bytes", asset("k", "icon", std::string(1001, 't')), "素材信息无效或 SVG 超过 5 MB"},
      {"svg 5 MiB", asset("k", "icon", "t", sized_svg(5242880)), ""},
      {"svg 5 MiB + 1", asset("k", "icon", "t", sized_svg(5242881)), "素材信息无效或 SVG 超过 5 MB"},
      // The size check comes before the XML check.
      {"bad xml, too big", asset("k", "icon", "t", std::string(5242881, '<')), "素材信息无效或 SVG 超过 5 MB"},
      {"not xml", asset("k", "icon", "t", "not xml"), "无效的 SVG"},
      {"root not svg", asset("k", "icon", "t", "<html/>"), "无效的 SVG"},
      {"doctype", asset("k", "icon", "t", "<!DOCTYPE svg><svg/>"), "无效的 SVG"},
      {"declaration without version", asset("k", "icon", "t", "<?xml encoding=\"UTF-8\"?><svg/>"), "无效的 SVG"},
      {"undeclared prefix", asset("k", "icon", "t", "<svg><use xlink:href=\"#a\"/></svg>"), "无效的 SVG"},
  };
  // All cases go to one project, so each accepted case with key "k" replaces the previous content
  // in place.
  for (const Case& c : cases) {
    auto added = project_add_job(path, p, c.asset);
    EXPECT_EQ(error_of(added), c.error) << c.what;
  }
  // Key "k" was stored as an illustration and then replaced in place.
  EXPECT_EQ(query_text(path,
                       "SELECT asset_key='k', kind, length(svg) FROM project_assets "
                       "ORDER BY rowid"),
            "1|illustration|5242880\n0|icon|62\n");
}

// Project 42 does not exist. The foreign key error comes back as text and no asset row is written.
TEST_F(Projects, UnknownProjectFailsWithTheForeignKeyError) {
  auto added = project_add_job(path, 42, asset("a"));
  ASSERT_FALSE(added.has_value());
  EXPECT_NE(added.error().find("FOREIGN KEY constraint failed"), std::string::npos) << added.error();
  EXPECT_EQ(query_text(path, "SELECT count(*) FROM project_assets"), "0\n");
}

// Remove acts on one project's copy of a key; delete drops all of that project's assets. Unknown
// keys and ids succeed without error.
TEST_F(Projects, DeleteTakesTheAssetsAndRemoveTakesOne) {
  const auto p = create("P");
  const auto q = create("Q");
  for (const char* key : {"a", "b"}) {
    ASSERT_TRUE(project_add_job(path, p, asset(key)).has_value());
    ASSERT_TRUE(project_add_job(path, q, asset(key)).has_value());
  }
  EXPECT_TRUE(project_remove_job(path, q, "a").has_value());
  EXPECT_TRUE(project_remove_job(path, q, "zzz").has_value());
  EXPECT_TRUE(project_remove_job(path, 999, "a").has_value());
  EXPECT_TRUE(project_delete_job(path, p).has_value());
  EXPECT_TRUE(project_delete_job(path, 999).has_value());

  EXPECT_EQ(query_text(path, "SELECT project_id, asset_key FROM project_assets"), std::to_string(q) + "|b\n");
  auto gone = load_project_assets(path, p);
  ASSERT_TRUE(gone.has_value());
  EXPECT_TRUE(gone->empty());
  // Loading assets of a missing project yields an empty list, not an error.
  EXPECT_TRUE(load_project_assets(path, -1)->empty());
}

// The name of row 2 is stored as a blob. One bad row makes load_projects fail entirely rather than
// skip that row.
TEST_F(Projects, RowOfTheWrongTypeFailsTheWholeList) {
  raw_sql(path, "INSERT INTO projects(id,name) VALUES(1,'ok'),(2,x'00ff')");
  auto list = load_projects(path);
  ASSERT_FALSE(list.has_value());
  EXPECT_NE(list.error().find("Invalid column type Blob"), std::string::npos) << list.error();
}

// Accepted: a single root named exactly svg (a prefix is allowed), an optional BOM before the
// declaration, comments and processing instructions around the root. Rejected: DOCTYPE, text
// outside the root, undefined entities, bad character references, control characters,
// noncharacters, invalid UTF-8, "]]>" in text, "--" in comments, and a declaration anywhere but
// the very first byte after the BOM.
TEST(SvgDocument, StrictXmlWithAnSvgRoot) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"<svg/>", true},
      {"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\"><path d=\"M1 2\"/></svg>", true},
      {"<s:svg xmlns:s=\"http://www.w3.org/2000/svg\"/>", true},
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c --><svg/>\n<?pi x?>", true},
      {"<?xml-stylesheet href=\"a.css\"?><svg/>", true},
      {"<svg><![CDATA[<&>]]><text>&lt;&amp;&gt;&quot;&apos;&#65;&#x4e2d;</text></svg>", true},
      {"<svg a='&#x10FFFF;'>\t\r\n</svg>", true},
      {"<svg>图标</svg>", true},
      {"", false},
      {"   ", false},
      {"not xml", false},
      {"<svg>", false},
      {"<svg></g>", false},
      {"<g/>", false},
      {"<svgx/>", false},
      {"<SVG/>", false},
      {"<!DOCTYPE svg><svg/>", false},
      {"<!DOCTYPE svg [<!ENTITY a \"b\">]><svg>&a;</svg>", false},
      {"<svg/><svg/>", false},
      {"<svg/><g/>", false},
      {"text<svg/>", false},
      {"<svg/>text", false},
      {"<![CDATA[x]]><svg/>", false},
      {"<svg>&nbsp;</svg>", false},
      {"<svg a=\"&foo;\"/>", false},
      {"<svg>a & b</svg>", false},
      {"<svg>&#0;</svg>", false},
      {"<svg>&#xD800;</svg>", false},
      {"<svg>&#x;</svg>", false},
      {"<svg>&amp</svg>", false},
      {"<svg a=\"<\"/>", false},
      {"<svg a=\"1\" a=\"2\"/>", false},
      {"<svg>\x01</svg>", false},
      {"<svg>\xEF\xBF\xBE</svg>", false},
      {"<svg>\xff</svg>", false},
      {"<svg>]]></svg>", false},
      {"<svg><!-- a -- b --></svg>", false},
      {" <?xml version=\"1.0\"?><svg/>", false},
      {"<svg/><?xml version=\"1.0\"?>", false},
      {"<svg><?xml version=\"1.0\"?></svg>", false},
      {"<svg><?XmL x?></svg>", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_svg_document(c.text), c.accepted) << c.text;
}

// Version is required, comes first and has the form 1 followed by digits. Then come an optional
// encoding, whose name starts with a letter, and standalone, which is exactly yes or no. Blanks
// must separate the parts, quotes must match, and no other attribute is allowed.
TEST(SvgDocument, XmlDeclarationAsXml10WritesIt) {
  struct Case {
    const char* declaration;
    bool accepted;
  };
  const Case cases[] = {
      {"<?xml version=\"1.0\"?>", true},
      {"<?xml version='1.1' encoding='utf-8' standalone='no' ?>", true},
      {"<?xml version = \"1.0\"\n\tencoding=\"ISO-8859-1\" standalone=\"yes\"?>", true},
      {"<?xml version=\"1.0\" encoding=\"x_a.b-9\"?>", true},
      {"<?xml?>", false},
      {"<?xml encoding=\"UTF-8\"?>", false},  // no version
      {"<?xml standalone=\"yes\"?>", false},
      {"<?xml version=\"2.0\"?>", false},
      {"<?xml version=\"1.\"?>", false},
      {"<?xml version=\"1.0a\"?>", false},
      {"<?xml version=1.0?>", false},
      {"<?xml version=\"1.0'?>", false},
      {"<?xml version=\"1.0\"encoding=\"UTF-8\"?>", false},  // no blank between
      {"<?xml version=\"1.0\" standalone=\"maybe\"?>", false},
      {"<?xml version=\"1.0\" standalone=\"YES\"?>", false},
      {"<?xml version=\"1.0\" foo=\"bar\"?>", false},                           // unknown pseudo-attribute
      {"<?xml version=\"1.0\" standalone=\"no\" encoding=\"UTF-8\"?>", false},  // wrong order
      {"<?xml encoding=\"UTF-8\" version=\"1.0\"?>", false},
      {"<?xml version=\"1.0\" version=\"1.0\"?>", false},
      {"<?xml version=\"1.0\" encoding=\"UTF 8\"?>", false},  // invalid encoding names
      {"<?xml version=\"1.0\" encoding=\"8bit\"?>", false},
      {"<?xml version=\"1.0\" encoding=\"\"?>", false},
      {"<?xml version=\"1.0\" encoding=\"utf-8?\"?>", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_svg_document(std::string(c.declaration) + "<svg/>"), c.accepted) << c.declaration;
  }
}

// Prefixes must be declared on the element itself or on an ancestor, and a declaration counts on
// its own element even when written after the use. Prefixes cannot be undeclared, and xml and
// xmlns keep their fixed bindings. Two attributes with the same namespace URI and local name
// clash, even when one URI is written as a character reference.
TEST(SvgDocument, NamespacesAsNamespacesInXmlSays) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\"><use xlink:href=\"#a\"/></svg>", true},
      {"<svg xml:space=\"preserve\" xml:lang=\"zh\"/>", true},
      {"<svg xmlns:xml=\"http://www.w3.org/XML/1998/namespace\"/>", true},
      {"<svg xmlns=\"\"/>", true},  // the default namespace may be undeclared
      {"<s:svg xmlns:s=\"u\"><s:g xmlns:s=\"v\" s:a=\"1\"/><s:g/></s:svg>", true},
      {"<svg xmlns:a=\"u\" xmlns:b=\"v\" a:x=\"1\" b:x=\"2\" x=\"3\"/>", true},
      {"<svg><g xmlns:p=\"u\"><p:a p:b=\"1\"/></g></svg>", true},
      {"<p:svg p:x=\"1\" xmlns:p=\"u\"/>", true},  // declared after its use on the same element
      {"<s:svg/>", false},                         // undeclared prefixes
      {"<svg xlink:href=\"#a\"/>", false},
      {"<svg><g xmlns:p=\"u\"/><p:a/></svg>", false},  // out of scope
      {"<svg><g xmlns:p=\"u\"/><a p:b=\"1\"/></svg>", false},
      {"<a:b:svg xmlns:a=\"u\"/>", false},  // not a QName
      {"<svg xmlns:a=\"u\" a:=\"1\"/>", false},
      {"<svg xmlns:=\"u\"/>", false},
      {"<svg xmlns:p=\"\"/>", false},       // a prefix cannot be undeclared
      {"<svg xmlns:xmlns=\"u\"/>", false},  // reserved prefixes and names
      {"<xmlns:svg xmlns:xmlns=\"u\"/>", false},
      {"<svg xmlns:xml=\"u\"/>", false},
      {"<svg xmlns:x=\"http://www.w3.org/XML/1998/namespace\"/>", false},
      {"<svg xmlns=\"http://www.w3.org/XML/1998/namespace\"/>", false},
      {"<svg xmlns:x=\"http://www.w3.org/2000/xmlns/\"/>", false},
      {"<svg xmlns=\"http://www.w3.org/2000/xmlns/\"/>", false},
      {"<svg xmlns:a=\"u\" xmlns:b=\"u\" a:x=\"1\" b:x=\"2\"/>", false},  // one expanded name twice
      {"<svg xmlns:a=\"&#x75;\" xmlns:b=\"u\" a:x=\"1\" b:x=\"2\"/>", false},
      {"<svg><?a:b x?></svg>", false},  // a colon in a processing instruction's target
  };
  for (const Case& c : cases) EXPECT_EQ(is_svg_document(c.text), c.accepted) << c.text;
}

// Half a million nested levels must still be accepted.
TEST(SvgDocument, DeepNestingIsNoProblem) {
  std::string svg = "<svg>";
  for (int i = 0; i < 500000; ++i) svg += "<g>";
  for (int i = 0; i < 500000; ++i) svg += "</g>";
  svg += "</svg>";
  EXPECT_TRUE(is_svg_document(svg));
  // A declaration at every level, and a prefix used at the bottom.
  std::string scoped = "<svg xmlns:p=\"u\">";
  // Each level redeclares q. Once the g elements close, q is out of scope, so the q:c appended
  // after them is rejected.
  for (int i = 0; i < 100000; ++i) scoped += "<g xmlns:q=\"v\">";
  scoped += "<p:a q:b=\"1\"/>";
  for (int i = 0; i < 100000; ++i) scoped += "</g>";
  EXPECT_TRUE(is_svg_document(scoped + "</svg>"));
  EXPECT_FALSE(is_svg_document(scoped + "<q:c/></svg>"));
}

}  // namespace
}  // namespace kemrit::store
