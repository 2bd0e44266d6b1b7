#pragma once
// The icon links of a website's home page.
#include <string>
#include <string_view>
#include <vector>

namespace kemrit::logos {

// The href of every <link> tag whose rel holds "icon" (case-sensitive, so
// "shortcut icon" and "apple-touch-icon" count and "ICON" does not), in page
// order, with "&amp;" read as "&". Attributes may come in any order and be
// double-quoted, single-quoted or unquoted; a tag without both is passed
// over. `page` must be valid UTF-8.
std::vector<std::string> icon_link_values(std::string_view page);

}  // namespace kemrit::logos
