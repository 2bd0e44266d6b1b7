#pragma once
// Icon-set documents from the network: the download client, one URL fetched
// as JSON, and the download of a set from the npm mirrors with the icon-set
// repository as the last fallback. Nothing here touches the database or the
// file system. Every call blocks: run it as a blocking-pool job.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "downloads/http.h"

namespace kemrit::downloads {

// The largest body fetch_json accepts: 80 MiB of decoded bytes.
inline constexpr std::size_t kMaxJsonBodyBytes = 83'886'080;

// Arrays and objects nested deeper than this are refused as invalid JSON:
// copying or walking such a value would overflow the stack.
inline constexpr std::size_t kMaxJsonDepth = 512;

// What parsing a downloaded document may add to memory, destroying the value
// included: 4 times its size, whatever its shape, counted from above as the
// value grows. Of the 286 icon sets published (measured with
// bench/json_budget), those over 4 MiB count at most 2.4 times their size;
// a document of tiny values counts far more ("[{},{},...]": over 50 times)
// and is refused as invalid. Below 16 MiB nothing is refused for its size:
// any value takes a few dozen bytes, and the catalog list (about 150 KB of
// short texts) counts nearly 8 times its size.
inline constexpr std::size_t kJsonMemoryFactor = 4;
inline constexpr std::size_t kJsonMemoryFloor = 16 << 20;

// The budget of a body of this many bytes.
std::size_t json_memory_budget(std::size_t body_bytes);

// The body parsed as one JSON value (one leading UTF-8 byte-order mark
// dropped), used up as it is read. Refused with "下载源返回了无效或不完整的
// JSON 数据" when it is not exactly one value, nests deeper than
// kMaxJsonDepth, or would take more than its budget. `counted`, when given,
// receives what the parse counted against the budget (for benchmarks).
Result<nlohmann::json> parse_json_body(Body& body, std::size_t* counted = nullptr);

// The download client (also the catalog's), or "无法初始化下载连接".
Result<HttpClient> build_download_client();

// GETs the URL and parses the body as one JSON value (one leading UTF-8 byte
// order mark dropped). Errors are the download texts: "下载连接超时",
// "无法连接下载源", "下载源返回 HTTP {status}", "图标库下载文件超过80MB限制",
// "下载读取超时，请重试", "下载响应中断或无法解压，请重试",
// "下载源返回了无效或不完整的 JSON 数据".
Result<nlohmann::json> fetch_json(HttpClient& client, const std::string& url);

// The download text of a failed request (the mapping fetch_json uses).
std::string download_error_text(const HttpError& error);

// 1 to 80 characters, each "a" to "z", "0" to "9" or "-".
bool is_valid_prefix(std::string_view prefix);

// Succeeds when the value is an object whose "prefix" is exactly `prefix`
// and whose "icons" is an object with at least one member; otherwise
// "下载内容不是所选图标库的数据".
Result<void> check_downloaded_collection(const nlohmann::json& document, std::string_view prefix);

// The icon-set document of `prefix`: from the first of the four mirrors that
// has a matching document and a description with a text "name" (which then
// replaces the document's "info"), else the repository's document as it is.
// One request at a time, no retry. When every source failed:
// "主源与备用源均下载失败。GitHub：{the repository's failure}".
Result<nlohmann::json> download_collection(std::string_view prefix);

}  // namespace kemrit::downloads
