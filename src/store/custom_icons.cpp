/*
 * Turns a batch of the user's SVG files into a custom icon set and writes it to the database.
 * import_custom_icons_job checks the set name, item count and total size, and derives the set
 * prefix with custom_library_prefix. It then passes each input through custom_icon_row, which
 * cleans the name, parses and vets the SVG, reads its size, and moves the root's inherited
 * presentation attributes onto a wrapping group. Only when every input has passed is the database
 * opened; one transaction then upserts the icons and the libraries row and rebuilds that set's
 * full-text rows.
 */
#include "store/custom_icons.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/text.h"
#include "store/db.h"
#include "store/fts.h"
#include "store/search_tables.h"
#include "store/svg_document.h"

namespace kemrit::store {

namespace {

constexpr std::size_t kMaxLibraryNameChars = 60;
constexpr std::size_t kMaxItems = 500;
// 20 × 1024 × 1024 bytes, compared with the summed raw SVG lengths before any document is parsed.
constexpr std::size_t kMaxTotalSvgBytes = 20971520;
constexpr std::size_t kMaxIconNameChars = 100;
// Caps the slug alone, so a whole prefix is at most 55 characters once "custom-" is added.
constexpr std::size_t kMaxPrefixSlugChars = 48;
// Used for any width or height that cannot be read, for example a missing attribute, "50%", or a
// viewBox without four numbers.
constexpr std::int64_t kDefaultSize = 24;

// User-facing error texts; each one rejects the whole import, not only the item that caused it.
constexpr const char* kLibraryNameMessage = "图标库名称需为 1–60 个字符";
constexpr const char* kItemCountMessage = "每次可导入 1–500 个 SVG 图标";
constexpr const char* kTotalSizeMessage = "单次导入 SVG 总大小不能超过 20 MB";
constexpr const char* kInvalidXmlMessage = "SVG XML 无效";
constexpr const char* kNotSvgMessage = "不是有效的 SVG 文件";
constexpr const char* kUnsupportedElementMessage = "SVG 包含不支持的标签";
constexpr const char* kUnsupportedReferenceMessage = "SVG 包含不支持的事件或外部引用";
constexpr const char* kMissingEndTagMessage = "SVG 缺少结束标签";
constexpr const char* kEmptyBodyMessage = "SVG 内容为空";
constexpr const char* kNothingToImportMessage = "没有可导入的有效 SVG 图标";

constexpr const char* kCustomLicense = "自定义图标";

constexpr const char* kUnmarkRemoved = "DELETE FROM removed_libraries WHERE prefix=?";
// Removes the set's current full-text rows by icon id, so the rebuild after the upsert does not
// add a second row for icons that were already there.
constexpr const char* kDeleteSetFts = "DELETE FROM icons_fts WHERE rowid IN (SELECT id FROM icons WHERE library=?)";
// On a name clash the row keeps its id and favourite flag, so favourites and recent_icons entries
// that point at the id survive a re-import.
constexpr const char* kUpsertIcon =
    "INSERT INTO icons(library,name,body,width,height,style) VALUES(?1,?2,?3,?4,?5,?6)\n"
    "             ON CONFLICT(library,name) DO UPDATE SET "
    "body=excluded.body,width=excluded.width,height=excluded.height,style=excluded.style";
constexpr const char* kCountIcons = "SELECT count(*) FROM icons WHERE library=?";
// An existing row keeps its licence and address.
constexpr const char* kUpsertLibrary =
    "INSERT INTO libraries VALUES(?1,?2,?3,?4,?5)\n"
    "         ON CONFLICT(prefix) DO UPDATE SET name=excluded.name,count=excluded.count";

// A decimal number written whole ("24", "-1.5", "2e3", ".5"; an optional
// leading "+"), read without the process locale: GTK sets it, and a comma
// locale would read "24.5" as 24. Only finite values count.
std::optional<double> parse_number(std::string_view piece) {
  // from_chars takes no leading "+", so one is dropped here; a second sign after it, as in "+-1",
  // is refused.
  if (piece.starts_with('+')) {
    piece.remove_prefix(1);
    if (piece.starts_with('+') || piece.starts_with('-')) return std::nullopt;
  }
  double value = 0;
  const char* end = piece.data() + piece.size();
  const auto [ptr, ec] = std::from_chars(piece.data(), end, value);
  // ptr != end refuses trailing text, so "24px" and "1,5" fail here; the width and height reader
  // strips "px" itself before calling.
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

// Rounded half away from zero, at least 1; none when it does not fit the
// 64-bit column.
std::optional<std::int64_t> icon_size(double value) {
  // Example: 0.4 rounds to 0 and is raised to 1; 16.5 gives 17.
  const double rounded = std::max(std::round(value), 1.0);
  // 2^63 is the first double past the int64 range, and casting it or anything larger would be
  // undefined.
  if (rounded >= 9223372036854775808.0) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

std::pair<std::int64_t, std::int64_t> svg_size(const SvgDocument& document) {
  // A viewBox wins over width and height: when one is present those attributes are never read,
  // even if the viewBox cannot be used.
  if (auto view_box = document.root_attribute("viewBox")) {
    std::vector<double> numbers;
    std::size_t pos = 0;
    std::size_t start = 0;
    auto take = [&](std::size_t end) {
      if (end > start) {
        if (auto n = parse_number(std::string_view(*view_box).substr(start, end - start))) numbers.push_back(*n);
      }
    };
    // Splits on commas and whitespace by code point. Empty pieces between repeated separators are
    // skipped, and a piece that is not a number is left out.
    while (pos < view_box->size()) {
      const std::size_t at = pos;
      const char32_t c = text::next_code_point(*view_box, pos);
      if (c == U',' || text::is_white_space(c)) {
        take(at);
        start = pos;
      }
    }
    take(view_box->size());
    // Only the third and fourth numbers, the box's extent, matter. "0 0 16.4 20" gives 16×20,
    // while a zero or negative extent falls back to 24×24.
    if (numbers.size() == 4 && numbers[2] > 0 && numbers[3] > 0) {
      auto width = icon_size(numbers[2]);
      auto height = icon_size(numbers[3]);
      if (width && height) return {*width, *height};
    }
    return {kDefaultSize, kDefaultSize};
  }
  auto dimension = [&](std::string_view name) -> std::int64_t {
    auto value = document.root_attribute(name);
    if (!value) return kDefaultSize;
    std::string_view number = *value;
    while (number.ends_with("px")) number.remove_suffix(2);
    auto parsed = parse_number(number);
    if (!parsed || !(*parsed > 0)) return kDefaultSize;
    return icon_size(*parsed).value_or(kDefaultSize);
  };
  return {dimension("width"), dimension("height")};
}

std::string icon_style(std::string_view body) {
  // A body with no stroke attribute is "fill"; one with strokes is "line" unless it also has
  // fill="currentColor". The body already holds the wrapping group, so a root stroke moved there
  // counts.
  if (body.find("stroke=") == std::string_view::npos) return "fill";
  return body.find("fill=\"currentColor\"") == std::string_view::npos ? "line" : "fill";
}

// Inherited presentation attributes of the root, which its children draw
// with. The stored body drops the root, so they move onto a group around it:
// an outline icon (fill="none" stroke="currentColor" on the root, as most
// editors export them) would otherwise be drawn as filled shapes.
constexpr std::string_view kInheritedRootAttributes[] = {
    "fill",
    "fill-opacity",
    "fill-rule",
    "stroke",
    "stroke-width",
    "stroke-linecap",
    "stroke-linejoin",
    "stroke-miterlimit",
    "stroke-dasharray",
    "stroke-dashoffset",
    "stroke-opacity",
    "clip-rule",
    "opacity",
    "style",
};

// Escapes the value for a double-quoted attribute, so &, <, > or a quote in it cannot end the
// attribute or open markup in the rebuilt group.
std::string escape_attribute(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// Attributes come out in the table's order, not the document's: a root with stroke="currentColor"
// fill="none" gives <g fill="none" stroke="currentColor">…</g>. With none of them, the content is
// returned unwrapped.
std::string body_with_root_presentation(const SvgDocument& document, std::string_view content) {
  std::string group;
  for (std::string_view name : kInheritedRootAttributes) {
    auto value = document.root_attribute(name);
    if (!value) continue;
    group += ' ';
    group += name;
    group += "=\"";
    group += escape_attribute(*value);
    group += '"';
  }
  if (group.empty()) return std::string(content);
  return "<g" + group + ">" + std::string(content) + "</g>";
}

std::string clean_icon_name(std::string_view name) {
  name = text::trim(name);
  while (name.ends_with(".svg")) name.remove_suffix(4);
  while (name.ends_with(".SVG")) name.remove_suffix(4);
  return std::string(text::trim(name));
}

Result<void> write_rows(sqlite3* db, const std::string& prefix, const std::vector<CustomIconRow>& rows) {
  auto upsert = prepare(db, kUpsertIcon);
  if (!upsert) return fail(upsert.error());
  sqlite3_stmt* stmt = upsert->get();
  for (const auto& row : rows) {
    // One prepared statement serves every row, so it is reset before being bound again.
    sqlite3_reset(stmt);
    if (auto ok = bind_all(stmt, {prefix, row.name, row.body, row.width, row.height, row.style}); !ok) return ok;
    if (auto ok = run(stmt); !ok) return ok;
  }
  return {};
}

}  // namespace

std::string custom_library_prefix(std::string_view name) {
  const std::string lower = text::to_lower(name);
  std::string slug;
  std::size_t pos = 0;
  bool pending_dash = false;
  // The name is lowered first, so case never changes the prefix. Runs of anything but ASCII
  // letters and digits become one dash, and only between them: "  My Icons! v2" gives
  // "my-icons-v2". Names that differ only in case or punctuation therefore share one prefix, and
  // importing under either renames the stored set.
  while (pos < lower.size() && slug.size() < kMaxPrefixSlugChars) {
    const char32_t c = text::next_code_point(lower, pos);
    if (!text::is_ascii_alnum(c)) {
      pending_dash = !slug.empty();
      continue;
    }
    if (pending_dash) {
      slug += '-';
      pending_dash = false;
      if (slug.size() == kMaxPrefixSlugChars) break;  // the cut may leave a trailing "-"
    }
    slug += static_cast<char>(c);
  }
  if (!slug.empty()) return "custom-" + slug;
  // No ASCII letter or digit: the low 32 bits of the FNV-1a hash of the bytes.
  std::uint32_t hash = 0x84222325u;
  for (unsigned char byte : name) hash = (hash ^ byte) * 435u;
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", hash);
  return std::string("custom-") + hex;
}

Result<std::optional<CustomIconRow>> custom_icon_row(const CustomIconInput& input) {
  std::string name = clean_icon_name(input.name);
  const std::size_t chars = text::code_point_count(name);
  // A bad name skips the input without reading its SVG, while any SVG fault below returns an error
  // that ends the whole import.
  if (chars < 1 || chars > kMaxIconNameChars) return std::nullopt;

  auto document = read_svg_document(input.svg);
  if (!document) return fail(document.error() == SvgFault::not_xml ? kInvalidXmlMessage : kNotSvgMessage);
  switch (document->check_content()) {
    case SvgContent::allowed: break;
    case SvgContent::unsupported_element: return fail(kUnsupportedElementMessage);
    case SvgContent::unsupported_reference: return fail(kUnsupportedReferenceMessage);
  }
  // The size is read before the body is checked; an unusable size never rejects an icon, it only
  // falls back to 24.
  const auto [width, height] = svg_size(*document);
  // The body lies between the root's start and end tags as the parser found
  // them. The end tag must be written exactly "</svg>", as the stored
  // documents have always been cut at that text.
  if (document->root_end_tag() != "</svg>") return fail(kMissingEndTagMessage);
  const std::string_view content = text::trim(document->root_content());
  if (content.empty()) return fail(kEmptyBodyMessage);
  std::string body = body_with_root_presentation(*document, content);
  std::string style = icon_style(body);
  return CustomIconRow{std::move(name), std::move(body), width, height, std::move(style)};
}

Result<std::int64_t> count_library_icons(sqlite3* db, std::string_view prefix) {
  auto row = read_one_row<std::int64_t>(db, kCountIcons, {std::string(prefix)});
  if (!row) return fail(row.error());
  return std::get<0>(*row);
}

Result<CustomImport> import_custom_icons_job(const std::string& db_path, std::string_view library_name,
                                             const std::vector<CustomIconInput>& items) {
  const std::string name(text::trim(library_name));
  const std::size_t name_chars = text::code_point_count(name);
  if (name_chars < 1 || name_chars > kMaxLibraryNameChars) return fail(kLibraryNameMessage);
  if (items.empty() || items.size() > kMaxItems) return fail(kItemCountMessage);
  std::size_t total_bytes = 0;
  // Raw lengths are summed before any parsing, so an oversized batch is refused without reading a
  // single document.
  for (const auto& item : items) total_bytes += item.svg.size();
  if (total_bytes > kMaxTotalSvgBytes) return fail(kTotalSizeMessage);
  const std::string prefix = custom_library_prefix(name);

  std::vector<CustomIconRow> rows;
  rows.reserve(items.size());
  for (const auto& item : items) {
    auto row = custom_icon_row(item);
    if (!row) return fail(row.error());
    // Skipped inputs leave no row; if all of them are skipped, the import fails below with its own
    // message.
    if (*row) rows.push_back(std::move(**row));
  }
  if (rows.empty()) return fail(kNothingToImportMessage);

  // Opened only after every input has passed, so a rejected batch never touches the database.
  auto db = open_db(db_path);
  if (!db) return fail(db.error());
  auto tx = Transaction::begin(db->get());
  if (!tx) return fail(tx.error());
  // Importing into a set the user removed makes it visible again.
  if (auto ok = execute(db->get(), kUnmarkRemoved, {prefix}); !ok) return fail(ok.error());
  if (auto ok = execute(db->get(), kDeleteSetFts, {prefix}); !ok) return fail(ok.error());
  if (auto ok = write_rows(db->get(), prefix, rows); !ok) return fail(ok.error());
  // Counted after the upsert, so icons from earlier imports whose names did not recur are included
  // in total and in the libraries count.
  auto total = count_library_icons(db->get(), prefix);
  if (!total) return fail(total.error());
  if (auto ok = execute(db->get(), kUpsertLibrary, {prefix, name, kCustomLicense, std::string(), *total}); !ok) {
    return fail(ok.error());
  }
  // Rebuilds full-text rows for the whole set, both new icons and kept ones whose rows were
  // deleted above, before search terms are refreshed and the transaction commits.
  if (auto ok = rebuild_icon_fts(db->get(), std::string_view(prefix)); !ok) return fail(ok.error());
  refresh_search_terms(db->get());
  if (auto ok = tx->commit(); !ok) return fail(ok.error());
  return CustomImport{prefix, name, static_cast<std::int64_t>(rows.size()), *total};
}

}  // namespace kemrit::store
