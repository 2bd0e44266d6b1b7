#include "downloads/download.h"

namespace kemrit::downloads {

namespace {

using nlohmann::json;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kPackageScope = "/@iconify-json/";
constexpr std::string_view kRepositoryPath = "/iconify/icon-sets/master/json/";

constexpr const char* kInvalidJson = "下载源返回了无效或不完整的 JSON 数据";
constexpr const char* kWrongDocument = "下载内容不是所选图标库的数据";
constexpr const char* kNoDescription = "备用源缺少图标库说明";

// Builds the DOM as nlohmann's own parser does, but stops at the first array
// or object that would be nested deeper than kMaxJsonDepth. The parser itself
// keeps its nesting on the heap; only the finished value would recurse.
class DepthLimitedDom {
 public:
  explicit DepthLimitedDom(json& root) : dom_(root, /*allow_exceptions=*/false) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(json::number_float_t value, const json::string_t& text) { return dom_.number_float(value, text); }
  bool string(json::string_t& value) { return dom_.string(value); }
  bool binary(json::binary_t& value) { return dom_.binary(value); }
  bool key(json::string_t& value) { return dom_.key(value); }
  bool start_object(std::size_t size) { return ++depth_ <= kMaxJsonDepth && dom_.start_object(size); }
  bool end_object() {
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) { return ++depth_ <= kMaxJsonDepth && dom_.start_array(size); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    return dom_.parse_error(position, token, error);
  }

 private:
  nlohmann::detail::json_sax_dom_parser<json> dom_;
  std::size_t depth_ = 0;
};

// Whether the bytes from `at` begin with a byte-order mark; if so, `at` moves
// past it.
// How many bytes of a byte-order mark begin at `at`, read past (nothing is
// read beyond the first difference: the iterator is single-pass).
std::size_t skip_bom_bytes(Body::DrainIterator& at, const Body::DrainIterator& end) {
  std::size_t matched = 0;
  while (matched < kBom.size() && at != end && *at == kBom[matched]) {
    ++at;
    ++matched;
  }
  return matched;
}

// One value with white space around it and nothing else. One byte-order mark
// is dropped; the parser would silently skip a second one, which must fail,
// and so must part of one (no JSON text begins with those bytes). The body
// is used up as it is read.
Result<json> parse_body(Body& body) {
  auto [begin, end] = body.drain();
  std::size_t bom = skip_bom_bytes(begin, end);
  if (bom == kBom.size()) bom = skip_bom_bytes(begin, end);
  if (bom != 0) return fail(kInvalidJson);
  json value;
  DepthLimitedDom sax(value);
  if (!json::sax_parse(begin, end, &sax, json::input_format_t::json, /*strict=*/true)) return fail(kInvalidJson);
  return value;
}

const json* member(const json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

std::string package_address(const std::string& mirror, std::string_view prefix) {
  return mirror + std::string(kPackageScope) + std::string(prefix);
}

// One mirror's document with its description as "info".
Result<json> from_mirror(HttpClient& client, const std::string& mirror, std::string_view prefix) {
  const std::string package = package_address(mirror, prefix);
  auto document = fetch_json(client, package + "/icons.json");
  if (!document) return document;
  if (auto ok = check_downloaded_collection(*document, prefix); !ok) return fail(ok.error());
  auto description = fetch_json(client, package + "/info.json");
  if (!description) return description;
  const json* name = member(*description, "name");
  if (!name || !name->is_string()) return fail(kNoDescription);
  (*document)["info"] = std::move(*description);
  return document;
}

}  // namespace

Result<HttpClient> build_download_client() {
  auto client = build_http_client(download_client_settings());
  if (!client) return fail("无法初始化下载连接");
  return client;
}

std::string download_error_text(const HttpError& error) {
  switch (error.kind) {
    case HttpError::Kind::timeout:
      return error.after_headers ? "下载读取超时，请重试" : "下载连接超时";
    case HttpError::Kind::status:
      return "下载源返回 HTTP " + std::to_string(error.status);
    case HttpError::Kind::too_large:
      return "图标库下载文件超过80MB限制";
    case HttpError::Kind::network:
      break;
  }
  return error.after_headers ? "下载响应中断或无法解压，请重试" : "无法连接下载源";
}

Result<json> fetch_json(HttpClient& client, const std::string& url) {
  HttpRequest request;
  request.url = url;
  request.max_body_bytes = kMaxJsonBodyBytes;
  request.only_success = true;
  auto response = client.get(request);
  if (!response) return fail(download_error_text(response.error()));
  return parse_body(response->body);
}

bool is_valid_prefix(std::string_view prefix) {
  if (prefix.empty() || prefix.size() > 80) return false;
  for (char c : prefix) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  }
  return true;
}

Result<void> check_downloaded_collection(const json& document, std::string_view prefix) {
  const json* found_prefix = member(document, "prefix");
  if (!found_prefix || !found_prefix->is_string() || found_prefix->get_ref<const std::string&>() != prefix) {
    return fail(kWrongDocument);
  }
  const json* icons = member(document, "icons");
  if (!icons || !icons->is_object() || icons->empty()) return fail(kWrongDocument);
  return {};
}

Result<json> download_collection(std::string_view prefix) {
  if (!is_valid_prefix(prefix)) return fail("图标库标识无效");
  auto client = build_download_client();
  if (!client) return fail(client.error());

  for (const std::string& mirror : client->endpoints().mirrors) {
    if (auto document = from_mirror(*client, mirror, prefix)) return document;
  }

  const std::string address =
      client->endpoints().repository + std::string(kRepositoryPath) + std::string(prefix) + ".json";
  auto document = fetch_json(*client, address);
  if (document) {
    if (auto ok = check_downloaded_collection(*document, prefix)) return document;
    document = fail(kWrongDocument);
  }
  return fail("主源与备用源均下载失败。GitHub：" + document.error());
}

}  // namespace kemrit::downloads
