// What counts as a usable logo, and its data URL.
#include "logos/logo_image.h"

#include <gtest/gtest.h>

#include <string>

namespace kemrit::logos {
namespace {

TEST(LogoImage, KindByFirstBytes) {
  using namespace std::string_literals;
  struct Row {
    const char* label;
    std::string bytes;
    const char* mime;  // "" when not usable
  };
  const Row rows[] = {
      {"PNG", "\x89PNG\r\n\x1a\n"s, "image/png"},
      {"PNG, the four bytes only", "\x89PNG"s, "image/png"},
      {"three PNG bytes", "\x89PN"s, ""},
      {"ICO", "\x00\x00\x01\x00\x01\x00"s, "image/x-icon"},
      {"CUR is no ICO", "\x00\x00\x02\x00"s, ""},
      {"JPEG", "\xFF\xD8\xFF\xE0"s, "image/jpeg"},
      {"WebP", "RIFF\x10\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"RIFF without WEBP (WAVE)", "RIFF\x10\x00\x00\x00WAVEfmt "s, ""},
      {"GIF", "GIF89a\x01\x00"s, ""},
      {"SVG", R"(<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg"/>)", "image/svg+xml"},
      {"SVG in capitals", "<SVG></SVG>", ""},
      {"SVG with a script in capitals", "<svg><SCRIPT>alert(1)</SCRIPT></svg>", ""},
      {"SVG with a script", "<svg><script/></svg>", ""},
      {"SVG text with invalid UTF-8", "<svg>\xC3\x28</svg>"s, ""},
      {"HTML", "<!doctype html><html></html>", ""},
      {"empty", "", ""},
  };
  for (const Row& row : rows) {
    auto mime = logo_mime_type(row.bytes);
    EXPECT_EQ(mime ? std::string(*mime) : "", row.mime) << row.label;
  }
}

TEST(LogoImage, DataUrlIsStandardPaddedBase64) {
  EXPECT_EQ(logo_data_url("image/png", "\x89PNG"), "data:image/png;base64,iVBORw==");
  EXPECT_EQ(logo_data_url("image/x-icon", std::string("\xfb\xff\xbf", 3)), "data:image/x-icon;base64,+/+/");
  EXPECT_EQ(logo_data_url("image/svg+xml", "<svg/>"), "data:image/svg+xml;base64,PHN2Zy8+");
}

}  // namespace
}  // namespace kemrit::logos
