// Finding the icon links of a home page: the three expressions' exact meaning.
#include "logos/page_links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kemrit::logos {
namespace {

std::string joined(const std::vector<std::string>& values) {
  std::string out;
  for (const auto& v : values) out += "[" + v + "]";
  return out;
}

TEST(PageLinks, TagsAttributesAndQuoting) {
  struct Row {
    const char* label;
    const char* page;
    const char* values;
  };
  const Row rows[] = {
      {"stylesheet passed over; href first, single-quoted rel second",
       R"(<link rel="stylesheet" href="/s.css"><link href="/img/logo.png" rel='icon'>)", "[/img/logo.png]"},
      {"unquoted values; the self-closing slash ends an unquoted value only at a blank",
       "<link rel=icon href=/a.ico /><link rel=icon href=/b.ico/>", "[/a.ico][/b.ico/]"},
      {"rel holding icon: shortcut icon, apple-touch-icon, mask-icon",
       R"(<link rel="shortcut icon" href="1"><link rel="apple-touch-icon" href="2"><LINK REL="mask-icon" HREF="3">)",
       "[1][2][3]"},
      {"ICON in capitals is not icon", R"(<link rel="ICON" href="/x.ico"><link rel="Icon" href="/y.ico">)", ""},
      {"&amp; read as &, once", R"(<link rel="icon" href="/i.png?a=1&amp;b=2&amp;amp;c">)", "[/i.png?a=1&b=2&amp;c]"},
      {"no href or no rel: passed over", R"(<link rel="icon"><link href="/i.png"><link rel="" href="/e">)", ""},
      {"empty quoted values do not match; the unquoted form takes the quotes", R"(<link rel="icon" href="">)",
       "[\"\"]"},
      {"the first rel and the first href of the tag", R"(<link rel="alternate" rel="icon" href="/a" href="/b">)", ""},
      {"data-rel counts as rel (the expression has no boundary before it)", R"(<link data-rel="icon" href="/d.png">)",
       "[/d.png]"},
      {"blanks around =, a tag across lines", "<link\n  rel = \"icon\"\n  href =\n'/n.png'\n>", "[/n.png]"},
      {"Unicode blanks count as blanks", "<link\u3000rel\u00A0=\u2003icon href=/u.png>", "[/u.png]"},
      {"<linké is no link tag (Unicode word boundary)", R"(<linké rel="icon" href="/no.png">)", ""},
      {"<link2 and <link_ are no link tags either", R"(<link2 rel="icon" href="/a"><link_ rel="icon" href="/b">)", ""},
      {"<link- is a link tag", R"(<link- rel="icon" href="/dash.png">)", "[/dash.png]"},
      {"<LinK with the Kelvin sign matches case-insensitively", "<lin\u212A rel=\"icon\" href=\"/k.png\">", "[/k.png]"},
      {"<linker ...> skipped, the next tag found", R"(<linker rel="icon" href="/no"><link rel="icon" href="/yes">)",
       "[/yes]"},
      {"a tag is cut at the first >", R"(<link href="/a>b.png" rel="icon">)", ""},
      {"data: href kept as written", R"(<link rel="icon" href="data:image/png;base64,AAAA">)",
       "[data:image/png;base64,AAAA]"},
      {"page order", R"(<link rel="icon" href="1"><p><link rel="icon" href="2"></p><link rel="icon" href="3">)",
       "[1][2][3]"},
  };
  for (const Row& row : rows) EXPECT_EQ(joined(icon_link_values(row.page)), row.values) << row.label;
}

}  // namespace
}  // namespace kemrit::logos
