/*
 * Sniffs a logo's image type from its leading bytes and wraps the bytes as a Base64 data URL.
 */
#include "logos/logo_image.h"

#include <glib.h>

#include <memory>

#include "common/text.h"

namespace kemrit::logos {

std::optional<std::string_view> logo_mime_type(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG")) return "image/png";
  // The length is given because the signature holds NUL bytes, which a plain literal would end at.
  if (bytes.starts_with(std::string_view("\x00\x00\x01\x00", 4))) return "image/x-icon";
  if (bytes.starts_with("\xFF\xD8\xFF")) return "image/jpeg";
  if (bytes.size() >= 12 && bytes.starts_with("RIFF") && bytes.substr(8, 4) == "WEBP") return "image/webp";
  if (text::is_valid_utf8(bytes) && bytes.find("<svg") != std::string_view::npos &&
      text::to_lower(bytes).find("<script") == std::string::npos) {
    return "image/svg+xml";
  }
  return std::nullopt;
}

std::string logo_data_url(std::string_view mime, std::string_view bytes) {
  // The glib-allocated text is freed by g_free once it has been copied into the result.
  std::unique_ptr<gchar, decltype(&g_free)> encoded(
      g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size()), g_free);
  return "data:" + std::string(mime) + ";base64," + encoded.get();
}

}  // namespace kemrit::logos
