/*
 * Builds the desktop application's fixed context: the parsed version, window settings, content
 * security policy, shell command allow-list and the table of embedded web files.
 * embedded_ui_assets turns the generated index into views of one embedded blob, each a Brotli
 * stream; generate_context wraps that table in an AssetProvider, which expands a file from its
 * stream on every get, so nothing expanded is kept.
 */
#include "context/context.h"

#include <algorithm>
#include <memory>

#include <brotli/decode.h>

#include "common/app_names.h"
#include "common/embedded.h"
#include "context/ui_asset_index.h"

KEMRIT_DECLARE_EMBEDDED(ui_assets)

namespace kemrit::context {
namespace {

constexpr std::string_view kVersion = KEMRIT_VERSION;

constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "connect-src 'self' ipc: http://ipc.localhost";

bool parse_number(std::string_view part, std::uint64_t& out) {
  // At most 19 digits keeps the value below 10^19, under 2^64, so the accumulation cannot
  // overflow; a leading zero is refused unless the number is just "0".
  if (part.empty() || part.size() > 19) return false;
  if (part.size() > 1 && part[0] == '0') return false;
  std::uint64_t value = 0;
  for (char c : part) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  out = value;
  return true;
}

// Checks dot-separated identifiers: each non-empty and made of ASCII letters, digits and "-";
// "rc.1" passes, while "rc..1", "" and "rc.1." fail.
bool valid_identifiers(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    std::string_view id = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (id.empty()) return false;
    for (char c : id) {
      bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

Result<SemVer> parse_semver(std::string_view text) {
  SemVer v;
  std::string_view core = text;
  // Build metadata is cut at the first "+" before the pre-release is cut at the first "-", so
  // "1.2.3-rc.1+b-5" gives build "b-5", pre "rc.1" and core "1.2.3".
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    v.build = std::string(core.substr(plus + 1));
    if (!valid_identifiers(v.build)) return fail("invalid build metadata in version " + std::string(text));
    core = core.substr(0, plus);
  }
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(core.substr(dash + 1));
    if (!valid_identifiers(v.pre)) return fail("invalid pre-release in version " + std::string(text));
    core = core.substr(0, dash);
  }
  std::uint64_t* parts[] = {&v.major, &v.minor, &v.patch};
  for (int i = 0; i < 3; ++i) {
    auto dot = core.find('.');
    if ((i < 2) == (dot == std::string_view::npos)) return fail("invalid version " + std::string(text));
    if (!parse_number(core.substr(0, dot), *parts[i])) return fail("invalid version " + std::string(text));
    core = dot == std::string_view::npos ? std::string_view() : core.substr(dot + 1);
  }
  return v;
}

std::optional<std::string> brotli_expand(std::string_view stored) {
  constexpr std::size_t kStep = 4096;
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!decoder) return std::nullopt;
  BrotliDecoderState* state = decoder.get();
  std::string out;
  out.reserve(stored.size());
  std::uint8_t buffer[kStep];
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(stored.data());
  std::size_t remaining = stored.size();
  // Input is handed to the decoder 4096 bytes at a time, and only when it asks for more; when it
  // asks for more output instead, the loop drains the buffer again without new input.
  std::size_t available_in = 0;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT;
  while (true) {
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT) {
      if (remaining == 0) break;  // the stream ended early
      available_in = std::min(remaining, kStep);
      remaining -= available_in;
    }
    std::uint8_t* next_out = buffer;
    std::size_t available_out = kStep;
    result = BrotliDecoderDecompressStream(state, &available_in, &next_in, &available_out, &next_out, nullptr);
    // Whatever the decoder wrote this round is kept, including on the round that ends in success.
    out.append(reinterpret_cast<const char*>(buffer), kStep - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS || result == BROTLI_DECODER_RESULT_ERROR) break;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && available_in != 0) {
      // Cannot happen: the decoder asks for more only after taking all it had.
      result = BROTLI_DECODER_RESULT_ERROR;
      break;
    }
  }
  // Success also requires every stored byte to be consumed, so bytes after the stream's end, an
  // empty input or a cut-off stream all answer none.
  bool complete = result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0 && remaining == 0;
  if (!complete) return std::nullopt;
  return out;
}

std::optional<std::string> AssetProvider::get(std::string_view path) const {
  auto it = table_.files.find(path);
  if (it == table_.files.end()) return std::nullopt;
  return brotli_expand(it->second);
}

std::vector<std::pair<std::string_view, std::string_view>> AssetProvider::iterate() const {
  std::vector<std::pair<std::string_view, std::string_view>> all(table_.files.begin(), table_.files.end());
  // Pairs sort by path first, so the listing is in byte order of paths.
  std::sort(all.begin(), all.end());
  return all;
}

std::vector<std::string> AssetProvider::csp_hashes(std::string_view page_path) const {
  std::vector<std::string> hashes = table_.script_hashes;
  // page_hashes compares transparently (std::less<>), so the view is looked up without building a
  // string.
  if (auto it = table_.page_hashes.find(page_path); it != table_.page_hashes.end()) {
    hashes.insert(hashes.end(), it->second.begin(), it->second.end());
  }
  return hashes;
}

bool CommandAllowList::allows(std::string_view command, std::string_view window_label) const {
  // Both the window label and the command must match a listed entry exactly.
  return std::find(windows.begin(), windows.end(), window_label) != windows.end() &&
         std::find(commands.begin(), commands.end(), command) != commands.end();
}

UiAssetTable embedded_ui_assets() {
  std::string_view blob = KEMRIT_EMBEDDED(ui_assets);
  UiAssetTable table;
  table.files.reserve(kUiAssetEntryCount);
  for (std::size_t i = 0; i < kUiAssetEntryCount; ++i) {
    const UiAssetEntry& e = kUiAssetEntries[i];
    // Views, not copies: each file points into the embedded blob; a repeated path keeps its first
    // entry.
    table.files.emplace(e.path, blob.substr(e.offset, e.stored_size));
  }
  // The page has no inline script of its own: no hashes for it. The shell adds
  // those of its start-up scripts when it serves a page.
  table.page_hashes.emplace("/index.html", std::vector<std::string>{});
  return table;
}

Result<Context> generate_context(UiAssetTable table) {
  auto version = parse_semver(kVersion);
  if (!version) return fail(version.error());
  // version_text keeps the same text that was parsed into version; the single window takes
  // WindowSettings' defaults.
  AppSettings settings{
      .product_name = "Kemrit",
      .version_text = std::string(kVersion),
      .version = *version,
      .identifier = std::string(kAppIdentifier),
      .package_name = "vellox",
      .windows = {WindowSettings{}},
      .content_security_policy = std::string(kContentSecurityPolicy),
      .bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                       "icons/icon.ico"},
  };
  // Only the main window may call the listed facilities.
  CommandAllowList allow{.commands = {std::begin(kShellFacilities), std::end(kShellFacilities)},
                         .windows = {std::string(kMainWindowLabel)}};
  return Context{std::move(settings), AssetProvider(std::move(table)), std::move(allow)};
}

Result<Context> build_context_thunk(UiAssetTable table) { return generate_context(std::move(table)); }

}  // namespace kemrit::context
