#include "downloads/download.h"

#include <malloc.h>

#include <algorithm>
#include <vector>

namespace kemrit::downloads {

namespace {

using nlohmann::json;

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kPackageScope = "/@iconify-json/";
constexpr std::string_view kRepositoryPath = "/iconify/icon-sets/master/json/";

constexpr const char* kInvalidJson = "下载源返回了无效或不完整的 JSON 数据";
constexpr const char* kWrongDocument = "下载内容不是所选图标库的数据";
constexpr const char* kNoDescription = "备用源缺少图标库说明";

// What each part of a parsed value takes on the heap, from above, for
// libstdc++'s containers and glibc's allocator (a chunk is the request plus 8
// bytes, rounded up to 16, at least 32) on a 64-bit machine.
// A value in an array: its 16-byte slot, up to twice that as the array grows
// by doubling, and three times at the moment the slots move.
constexpr std::size_t kArraySlotBytes = 48;
// An object member: the tree node (links 32, key 32, value 16).
constexpr std::size_t kMemberBytes = 96;
constexpr std::size_t kObjectBytes = 64;  // the std::map a value points to
constexpr std::size_t kArrayBytes = 32;   // the std::vector
constexpr std::size_t kStringBytes = 48;  // the std::string
// Every value once more when a value is destroyed: nlohmann's destructor
// moves the members of what it destroys into a list of its own instead of
// recursing (a slot of 16 bytes, with the same growth as an array's).
constexpr std::size_t kDestroySlotBytes = 48;

// The characters of a text beyond the ones a std::string holds in itself.
std::size_t text_heap_bytes(std::size_t length) {
  if (length <= 15) return 0;
  return std::max<std::size_t>(32, (length + 1 + 8 + 15) / 16 * 16);
}

// Builds the DOM as nlohmann's own parser does, with two limits:
// - arrays and objects nested deeper than kMaxJsonDepth are refused: the
//   parser keeps its nesting on the heap, but copying or destroying the
//   finished value would recurse;
// - what the value will take is counted from above as it grows, together
//   with the parser's own buffer for the longest text (kept at up to twice
//   that text's length), and the parse stops once that passes the budget. A
//   small answer of tiny values ("[{},{},...]") would otherwise take some 30
//   times its size.
class BoundedDom {
 public:
  BoundedDom(json& root, std::size_t budget) : dom_(root, /*allow_exceptions=*/false), budget_(budget) {}

  bool null() { return charge_value(0) && dom_.null(); }
  bool boolean(bool value) { return charge_value(0) && dom_.boolean(value); }
  bool number_integer(json::number_integer_t value) { return charge_value(0) && dom_.number_integer(value); }
  bool number_unsigned(json::number_unsigned_t value) { return charge_value(0) && dom_.number_unsigned(value); }
  bool number_float(json::number_float_t value, const json::string_t& text) {
    return read_token(text.size()) && charge_value(0) && dom_.number_float(value, text);
  }
  bool string(json::string_t& value) {
    return read_token(value.size()) && charge_value(kStringBytes + text_heap_bytes(value.size())) && dom_.string(value);
  }
  bool binary(json::binary_t& value) {
    return charge_value(kArrayBytes + text_heap_bytes(value.size())) && dom_.binary(value);
  }
  bool key(json::string_t& value) {
    return read_token(value.size()) && charge(kMemberBytes + text_heap_bytes(value.size())) && dom_.key(value);
  }
  bool start_object(std::size_t size) { return enter(false, kObjectBytes) && dom_.start_object(size); }
  bool end_object() {
    containers_.pop_back();
    return dom_.end_object();
  }
  bool start_array(std::size_t size) { return enter(true, kArrayBytes) && dom_.start_array(size); }
  bool end_array() {
    containers_.pop_back();
    return dom_.end_array();
  }
  bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
    return dom_.parse_error(position, token, error);
  }

  // What was counted, the parser's buffer included.
  std::size_t counted() const { return value_bytes_ + 2 * longest_token_; }

 private:
  bool within_budget() const { return counted() <= budget_; }
  bool charge(std::size_t bytes) {
    value_bytes_ += bytes;
    return within_budget();
  }
  // A value's own bytes, its slot when it goes into an array (a member's
  // place was counted with its key) and its place while it is destroyed.
  bool charge_value(std::size_t bytes) {
    const bool in_array = !containers_.empty() && containers_.back();
    return charge(bytes + kDestroySlotBytes + (in_array ? kArraySlotBytes : 0));
  }
  bool read_token(std::size_t length) {
    longest_token_ = std::max(longest_token_, length);
    return within_budget();
  }
  bool enter(bool array, std::size_t bytes) {
    if (containers_.size() == kMaxJsonDepth || !charge_value(bytes)) return false;
    containers_.push_back(array);
    return true;
  }

  nlohmann::detail::json_sax_dom_parser<json> dom_;
  const std::size_t budget_;
  std::vector<bool> containers_;  // open arrays (true) and objects, innermost last
  std::size_t value_bytes_ = 0;
  std::size_t longest_token_ = 0;
};

// Empties a parsed value from its leaves up. nlohmann's destructor would
// first allocate the list that holds a container's members, which fails
// when memory has just run out, and a destructor cannot fail: the process
// would end. Emptied containers need no list; the recursion is as deep as
// the value, at most kMaxJsonDepth.
void release(json& value) noexcept {
  if (value.is_array()) {
    auto& elements = value.get_ref<json::array_t&>();
    for (json& element : elements) release(element);
    elements.clear();
  } else if (value.is_object()) {
    auto& members = value.get_ref<json::object_t&>();
    for (auto& member : members) release(member.second);
    members.clear();
  }
}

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

}  // namespace

std::size_t json_memory_budget(std::size_t body_bytes) {
  return std::max(kJsonMemoryFactor * body_bytes, kJsonMemoryFloor);
}

// One value with white space around it and nothing else. One byte-order mark
// is dropped; the parser would silently skip a second one, which must fail,
// and so must part of one (no JSON text begins with those bytes). The body
// is used up as it is read.
Result<json> parse_json_body(Body& body, std::size_t* counted) {
  const std::size_t budget = json_memory_budget(body.size());
  auto [begin, end] = body.drain();
  std::size_t bom = skip_bom_bytes(begin, end);
  if (bom == kBom.size()) bom = skip_bom_bytes(begin, end);
  if (bom != 0) return fail(kInvalidJson);
  json value;
  BoundedDom sax(value, budget);
  bool parsed = false;
  try {
    parsed = json::sax_parse(begin, end, &sax, json::input_format_t::json, /*strict=*/true);
  } catch (...) {
    release(value);  // memory ran out: what was built goes without needing more
    throw;
  }
  if (counted) *counted = sax.counted();
  if (!parsed) {
    release(value);
    // Millions of small pieces, freed, would stay with the allocator (as
    // 130 MiB after a refused catalog): they go back to the system now.
    if (sax.counted() > kJsonMemoryFloor) ::malloc_trim(0);
    return fail(kInvalidJson);
  }
  return value;
}

namespace {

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
    case HttpError::Kind::timeout: return error.after_headers ? "下载读取超时，请重试" : "下载连接超时";
    case HttpError::Kind::status: return "下载源返回 HTTP " + std::to_string(error.status);
    case HttpError::Kind::too_large: return "图标库下载文件超过80MB限制";
    case HttpError::Kind::network: break;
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
  return parse_json_body(response->body);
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
