/*
 * Implements the frame that command bodies share: argument decoding with the reader's exact error
 * texts, compact JSON writing for answers, and the Task reply that sends each call's single
 * answer. `Args::get` finds a key and hands its value to a `Decode` specialisation. Decoders for
 * records go through `read_record`, and every type error is worded by `unexpected`. `Task::Reply`
 * is shared between the task and any blocking job. Its `done` flag lets only the first answer
 * through, and that answer goes to the responder straight away or by way of the shell's main
 * thread.
 */
#include "main/frame.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <variant>

#include "common/json.h"
#include "common/text.h"

namespace kemrit::app {

namespace {

// A string as the reader shows it: quoted, with escapes for what would be
// invisible or would join the quote.
std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t start = pos;
    // Each case below appends its escape and uses `continue` to move on to the next code point of
    // the while loop, so it skips the visibility check.
    const char32_t c = text::next_code_point(s, pos);
    switch (c) {
      case U'"': out += "\\\""; continue;
      case U'\\': out += "\\\\"; continue;
      case U'\n': out += "\\n"; continue;
      case U'\r': out += "\\r"; continue;
      case U'\t': out += "\\t"; continue;
      case U'\0': out += "\\0"; continue;
      default: break;
    }
    bool visible = true;
    switch (u_charType(static_cast<UChar32>(c))) {
      case U_CONTROL_CHAR:
      case U_FORMAT_CHAR:
      case U_SURROGATE:
      case U_PRIVATE_USE_CHAR:
      case U_UNASSIGNED:
      case U_LINE_SEPARATOR:
      case U_PARAGRAPH_SEPARATOR: visible = false; break;
      case U_SPACE_SEPARATOR: visible = c == U' '; break;
      // Combining marks (Grapheme_Extend) would join the character before them or the closing
      // quote, so they are written in hex as well.
      default: visible = !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_GRAPHEME_EXTEND);
    }
    if (visible) {
      out.append(s.substr(start, pos - start));
    } else {
      char hex[16];
      auto end = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(c), 16).ptr;
      out += "\\u{";
      out.append(hex, end);
      out += '}';
    }
  }
  out += '"';
  return out;
}

// Shortest text that reads back as the same double, never in exponent form,
// and always with a decimal point.
std::string float_text(double value) {
  char buffer[400];
  // The fixed format with no precision gives the shortest round-trip digits: 1e2 becomes "100",
  // and the point is added below to make "100.0". 400 bytes is enough for any double in this form.
  auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr;
  std::string out(buffer, end);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

std::string unexpected(const nlohmann::json& found) {
  using Type = nlohmann::json::value_t;
  switch (found.type()) {
    case Type::null: return "null";
    case Type::boolean: return found.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_integer: return "integer `" + std::to_string(found.get<std::int64_t>()) + "`";
    case Type::number_unsigned: return "integer `" + std::to_string(found.get<std::uint64_t>()) + "`";
    case Type::number_float: return "floating point `" + float_text(found.get<double>()) + "`";
    case Type::string: return "string " + debug_quoted(found.get_ref<const std::string&>());
    case Type::array: return "sequence";
    case Type::object: return "map";
    case Type::binary: return "byte array";
    // A discarded value is reported as "null", and so is any type the switch does not list.
    case Type::discarded: return "null";
  }
  return "null";
}

// One text field of a record, by its name in the page's JSON.
template <class R>
struct Field {
  std::string_view name;
  std::string R::*member;
};

// A record from an object or from an array of its field values. The first
// `required` fields must be present; the others, when absent, stay empty.
template <class R, std::size_t N>
Result<R> read_record(const nlohmann::json& value, std::string_view expecting, const Field<R> (&fields)[N],
                      std::size_t required) {
  // Fields that are not set stay value-initialised, so an optional trailing field read from a
  // short array is "".
  R record{};
  if (value.is_object()) {
    bool seen[N] = {};
    // Keys that match no field are skipped. A field whose value is not a string fails with the
    // string reader's own message.
    for (const auto& [name, field_value] : value.items()) {
      for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].name != name) continue;
        auto text = Decode<std::string>::read(field_value);
        if (!text) return fail(std::move(text.error()));
        record.*fields[i].member = std::move(*text);
        seen[i] = true;
        break;
      }
    }
    // Only the first `required` fields are checked, in declared order, so the message names the
    // earliest missing one.
    for (std::size_t i = 0; i < required; ++i) {
      if (!seen[i]) return fail("missing field `" + std::string(fields[i].name) + "`");
    }
    return record;
  }
  if (value.is_array()) {
    const std::size_t length = value.size();
    // Elements are read before the length is checked, so a bad element's message wins over a
    // length error. An Asset given as a 4-element array yields "invalid length 4, expected struct
    // Asset with 6 elements".
    for (std::size_t i = 0; i < N && i < length; ++i) {
      auto text = Decode<std::string>::read(value[i]);
      if (!text) return fail(std::move(text.error()));
      record.*fields[i].member = std::move(*text);
    }
    if (length < required) {
      return fail("invalid length " + std::to_string(length) + ", expected " + std::string(expecting) + " with " +
                  std::to_string(N) + " elements");
    }
    // A 7-element Asset array has its first six elements read, then fails here.
    if (length > N) return fail("invalid length " + std::to_string(length) + ", expected fewer elements in array");
    return record;
  }
  return fail(invalid_type(value, expecting));
}

}  // namespace

std::string invalid_type(const nlohmann::json& found, std::string_view expected) {
  return "invalid type: " + unexpected(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const nlohmann::json& found, std::string_view expected) {
  return "invalid value: " + unexpected(found) + ", expected " + std::string(expected);
}

Result<std::string> Decode<std::string>::read(const nlohmann::json& value) {
  if (!value.is_string()) return fail(invalid_type(value, "a string"));
  return value.get<std::string>();
}

// An integer out of the range is an invalid value; any other value that is
// no integer, an invalid type.
Result<std::int64_t> Decode<std::int64_t>::read(const nlohmann::json& value) {
  // Signed and unsigned JSON integers both pass this check. A value that `to_int64` cannot
  // represent, such as 9223372036854775808, becomes an invalid value instead.
  if (!value.is_number_integer()) return fail(invalid_type(value, "i64"));
  auto n = json_numbers::to_int64(value);
  if (!n) return fail(invalid_value(value, "i64"));
  return *n;
}

Result<std::uint32_t> Decode<std::uint32_t>::read(const nlohmann::json& value) {
  if (!value.is_number_integer()) return fail(invalid_type(value, "u32"));
  auto n = json_numbers::to_uint64(value);
  // -1 and 4294967296 both end here as invalid values, not as type errors.
  if (!n || *n > std::numeric_limits<std::uint32_t>::max()) return fail(invalid_value(value, "u32"));
  return static_cast<std::uint32_t>(*n);
}

Result<bool> Decode<bool>::read(const nlohmann::json& value) {
  if (!value.is_boolean()) return fail(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

Result<store::Asset> Decode<store::Asset>::read(const nlohmann::json& value) {
  using store::Asset;
  static constexpr Field<Asset> fields[] = {{"key", &Asset::key},         {"title", &Asset::title},
                                            {"kind", &Asset::kind},       {"svg", &Asset::svg},
                                            {"license", &Asset::license}, {"source", &Asset::source}};
  // All six Asset fields are required. For ImportedSvg below only five are, which leaves
  // `collection` optional.
  return read_record<Asset>(value, expecting_asset, fields, 6);
}

Result<store::ImportedSvg> Decode<store::ImportedSvg>::read(const nlohmann::json& value) {
  using store::ImportedSvg;
  static constexpr Field<ImportedSvg> fields[] = {
      {"id", &ImportedSvg::id},   {"name", &ImportedSvg::name},        {"title", &ImportedSvg::title},
      {"svg", &ImportedSvg::svg}, {"viewBox", &ImportedSvg::view_box}, {"collection", &ImportedSvg::collection}};
  return read_record<ImportedSvg>(value, expecting_imported_svg, fields, 5);
}

Result<store::CustomIconInput> Decode<store::CustomIconInput>::read(const nlohmann::json& value) {
  using store::CustomIconInput;
  static constexpr Field<CustomIconInput> fields[] = {{"name", &CustomIconInput::name}, {"svg", &CustomIconInput::svg}};
  return read_record<CustomIconInput>(value, expecting_custom_icon_input, fields, 2);
}

Result<std::map<std::string, std::string>> Decode<std::map<std::string, std::string>>::read(
    const nlohmann::json& value) {
  if (!value.is_object()) return fail(invalid_type(value, "a map"));
  std::map<std::string, std::string> out;
  for (const auto& [key, entry] : value.items()) {
    auto text = Decode<std::string>::read(entry);
    if (!text) return fail(std::move(text.error()));
    // `insert_or_assign` lets a key seen again overwrite the value stored before it.
    out.insert_or_assign(key, std::move(*text));
  }
  return out;
}

const nlohmann::json* Args::find(std::string_view key) const {
  // When the arguments are not an object, every `get` of a required key reports the missing-key
  // message.
  if (!args_.is_object()) return nullptr;  // every key counts as missing
  auto it = args_.find(key);
  return it == args_.end() ? nullptr : &*it;
}

void Args::fail_with(std::string_view key, const std::string& message) {
  error_ = "invalid args `" + std::string(key) + "` for command `" + std::string(command_) + "`: " + message;
}

Result<std::string> write_json(const nlohmann::json& value) {
  try {
    // `dump` throws on text that is not valid UTF-8. The exception's text becomes the error, so
    // the failure is not thrown to the caller.
    return value.dump();
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
}

Result<void> append_json_string(std::string& out, std::string_view text) {
  // Text that is not UTF-8: the JSON writer's own message.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // ASCII text needs no UTF-8 check. Invalid text goes to `write_json` so that the error carries
  // the JSON writer's wording.
  if (!ascii && !text::is_valid_utf8(text)) {
    auto written = write_json(nlohmann::json(text));
    if (!written) return fail(std::move(written.error()));
    out += *written;
    return {};
  }
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Runs of plain bytes are copied in one go. Bytes of 0x80 and above (valid UTF-8 at this
    // point) and 0x7F pass through as they are.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        constexpr char kHex[] = "0123456789abcdef";
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      }
    }
  }
  out.append(text, plain);
  out += '"';
  return {};
}

Result<std::string> write_json_string(std::string_view text) {
  std::string out;
  if (auto ok = append_json_string(out, text); !ok) return fail(std::move(ok.error()));
  return out;
}

Result<std::string> write_json_texts(const std::vector<std::string>& texts) {
  std::string out = "[";
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += ',';
    // The first text that fails aborts the whole array, and nothing partial is returned.
    if (auto ok = append_json_string(out, texts[i]); !ok) return fail(std::move(ok.error()));
  }
  out += ']';
  return out;
}

// `call_` is declared before `reply_`, so by the time the Reply is built it already holds the
// moved call, and reading `call_.responder` here is valid.
Task::Task(App& app, Call call, std::uint64_t id, bool inline_answer)
    : call_(std::move(call)), reply_(std::make_shared<Reply>(app, call_.responder, inline_answer, id)) {}

void Task::Reply::answer(Result<std::string> outcome) {
  // `exchange` lets exactly one of concurrent answerers go on, whether the body's own answer or
  // `answer_thrown`.
  if (done.exchange(true)) return;  // answered already: a second answer is a bug, never sent
  if (!responder) return;
  if (inline_answer) {
    if (outcome) responder->resolve(std::move(*outcome));
    else responder->reject(std::move(outcome.error()));
    return;
  }
  // The lambda keeps its own reference to the responder, so the responder lives until the main
  // thread has run it.
  app.shell().post_to_main_thread([responder = responder, outcome = std::move(outcome)]() mutable {
    if (outcome) responder->resolve(std::move(*outcome));
    else responder->reject(std::move(outcome.error()));
  });
}

void Task::Reply::answer_thrown() noexcept {
  try {
    // `current_exception_message` describes the exception being handled, so this works only inside
    // a catch block. If the call was already answered, `answer` just returns.
    answer(fail(JoinError{id, JoinError::Kind::panicked, detail::current_exception_message()}.text()));
  } catch (...) {
    // Not even that could be sent: the responder answers a call dropped
    // without an answer.
  }
}

std::optional<std::string> Task::db_path() {
  const AppState* state = app().state();
  if (!state) {
    // Rejecting here uses up the call's one answer, so the caller must return as soon as it gets
    // none.
    reject("state not managed for command `" + name() + "`: AppState is not registered yet");
    return std::nullopt;
  }
  return state->db_path.string();
}

void Task::run_job(std::function<Result<void>()> job) {
  // A job with no value is adapted to one that returns `monostate`, and its success is answered as
  // JSON null.
  run_job<std::monostate>(
      [job = std::move(job)]() -> Result<std::monostate> {
        auto done = job();
        if (!done) return fail(std::move(done.error()));
        return std::monostate{};
      },
      [](const std::monostate&) -> Result<std::string> { return write_null(); });
}

}  // namespace kemrit::app
