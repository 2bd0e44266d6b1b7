#pragma once
// Style classes of icons ("line", "fill", "other"), derived from the set's
// prefix and the icon's name by fixed rules that know the naming habits of
// the common Iconify sets.
#include <string_view>

namespace kemrit::styles {

inline constexpr std::string_view kLine = "line";
inline constexpr std::string_view kFill = "fill";
inline constexpr std::string_view kOther = "other";

// One of kLine, kFill, kOther. Never fails; safe to call from many threads.
std::string_view classify_style(std::string_view prefix, std::string_view name);

}  // namespace kemrit::styles
