#pragma once
// What a downloaded website icon is, and its data URL.
#include <optional>
#include <string>
#include <string_view>

namespace kemrit::logos {

// The logo size limit: 512 KiB.
inline constexpr std::size_t kMaxLogoBytes = 524'288;

// The MIME type by the first bytes: PNG, ICO, JPEG, WebP, or SVG text (valid
// UTF-8 holding "<svg", case-sensitive). None for anything else (GIF
// included).
//
// An SVG holding "<script" in any letter case is refused, and nothing else:
// this does not make an SVG safe. A logo is safe only as an image, which runs
// no script and loads nothing; the page shows logos only as <img> elements.
std::optional<std::string_view> logo_mime_type(std::string_view bytes);

// "data:{mime};base64,{bytes in standard, padded Base64}".
std::string logo_data_url(std::string_view mime, std::string_view bytes);

}  // namespace kemrit::logos
