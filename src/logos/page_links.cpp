#include "logos/page_links.h"

#include <re2/re2.h>

#include "common/text.h"

namespace kemrit::logos {

namespace {

// The link-tag expressions are those of Unicode-aware engines, where \s is
// White_Space and \b a Unicode word boundary. RE2's \s and \b are ASCII only,
// so \s is spelled out as the White_Space set and the boundary after "<link"
// is tested in code.
#define KEMRIT_SPACE \
  "\\t\\n\\x{0B}\\f\\r \\x{85}\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}"
#define KEMRIT_ATTRIBUTE(name) \
  "(?i)" name "[" KEMRIT_SPACE "]*=[" KEMRIT_SPACE "]*(?:\"([^\"]+)\"|'([^']+)'|([^" KEMRIT_SPACE ">]+))"

// <link\b[^>]*> with the tag's rest captured, for the boundary test.
constexpr const char* kLinkTag = "(?is)<link([^>]*)>";
constexpr const char* kRel = KEMRIT_ATTRIBUTE("rel");
constexpr const char* kHref = KEMRIT_ATTRIBUTE("href");

#undef KEMRIT_ATTRIBUTE
#undef KEMRIT_SPACE

// The first match's value in `tag`: whichever of the three quoting forms took part.
bool attribute(const RE2& expression, std::string_view tag, std::string& value) {
  re2::StringPiece groups[4];
  if (!expression.Match(re2::StringPiece(tag.data(), tag.size()), 0, tag.size(), RE2::UNANCHORED, groups, 4)) {
    return false;
  }
  for (int i = 1; i <= 3; ++i) {
    if (groups[i].data() != nullptr) {
      value.assign(groups[i].data(), groups[i].size());
      return true;
    }
  }
  return false;
}

void replace_amp_entities(std::string& value) {
  std::size_t at = 0;
  while ((at = value.find("&amp;", at)) != std::string::npos) {
    value.replace(at, 5, "&");
    ++at;
  }
}

}  // namespace

std::vector<std::string> icon_link_values(std::string_view page) {
  // Compiled once per call, as every call builds its own client.
  const RE2 link_tag(kLinkTag);
  const RE2 rel(kRel);
  const RE2 href(kHref);

  std::vector<std::string> values;
  const re2::StringPiece text(page.data(), page.size());
  std::size_t from = 0;
  re2::StringPiece groups[2];
  while (from < page.size() && link_tag.Match(text, from, page.size(), RE2::UNANCHORED, groups, 2)) {
    const std::string_view tag(groups[0].data(), groups[0].size());
    const std::string_view rest(groups[1].data(), groups[1].size());
    const auto tag_start = static_cast<std::size_t>(tag.data() - page.data());
    if (!rest.empty()) {
      std::size_t pos = 0;
      if (text::is_word_char(text::next_code_point(rest, pos))) {
        from = tag_start + 1;  // "<linker ...>" is no link tag; look on from the next byte
        continue;
      }
    }
    from = tag_start + tag.size();

    std::string rel_value, href_value;
    if (!attribute(rel, tag, rel_value) || rel_value.find("icon") == std::string::npos) continue;
    if (!attribute(href, tag, href_value)) continue;
    replace_amp_entities(href_value);
    values.push_back(std::move(href_value));
  }
  return values;
}

}  // namespace kemrit::logos
