#pragma once
// Owned libcurl URL handles and the texts libcurl hands out, for the code that
// reads addresses with libcurl's parser (here and in logos): each frees itself
// the way libcurl wants. Include it only where libcurl is linked.
#include <curl/curl.h>

#include <memory>

namespace kemrit::downloads {

struct CurlUrlCleanup {
  void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlCleanup>;

struct CurlFree {
  void operator()(char* text) const noexcept { curl_free(text); }
};
using CurlText = std::unique_ptr<char, CurlFree>;

// Reads one part of `url` into `out` (empty when libcurl gives none) and
// answers libcurl's code.
inline CURLUcode get_url_part(CURLU* url, CURLUPart part, CurlText& out, unsigned flags = 0) {
  char* text = nullptr;
  const CURLUcode rc = curl_url_get(url, part, &text, flags);
  out.reset(text);
  return rc;
}

}  // namespace kemrit::downloads
