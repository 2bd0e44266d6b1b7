#pragma once
// The frame every command shares: reading its arguments by key with the
// reader's exact messages, running its one blocking job, and writing the
// answer. Used by the command bodies and their tests; the shell sees only
// dispatcher.h.
//
// Messages of the argument reader (the third part of "invalid args `{}` for
// command `{}`: {}"), by JSON value found and kind expected:
//
//   found                        message
//   missing key                  command {cmd} missing required key {key}
//   string "x"                   invalid type: string "x", expected {kind}
//   true / false                 invalid type: boolean `true`, expected {kind}
//   integer 5 / -5               invalid type: integer `5`, expected {kind}
//   number with a fraction or    invalid type: floating point `1.5`, expected {kind}
//     exponent (3.0, 1e2)          (always with a decimal point: `3.0`, `100.0`)
//   null                         invalid type: null, expected {kind}
//   array                        invalid type: sequence, expected {kind}
//   object                       invalid type: map, expected {kind}
//   integer outside the range    invalid value: integer `4294967296`, expected u32
//                                invalid value: integer `-1`, expected u32
//                                invalid value: integer `9223372036854775808`, expected i64
//
//   kind: text "a string", integer "i64", count "u32", boolean "a boolean",
//   list "a sequence" (a bad element: its own message), record "struct Asset",
//   "struct ImportedSvg" or "struct CustomIconInput", map of texts "a map" (a
//   value that is no string: its own message, kind "a string").
//
// A record is read from an object (fields by name, other keys ignored, each
// value a string; then "missing field `{name}`" for the first absent required
// field in declared order) or from an array of its field values in declared
// order ("invalid length {n}, expected struct Asset with 6 elements" when too
// short, "invalid length {n}, expected fewer elements in array" when too long).
// An ImportedSvg's collection may be left out of either form: it is then "".
//   A string is shown quoted with ", \, line feed, carriage return, tab and NUL
//   escaped as \" \\ \n \r \t \0, and other invisible or combining characters as \u{hex}.
//   Optional X: missing key or null is none; any other value is read as X.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "main/dispatcher.h"
#include "store/custom_icons.h"
#include "store/icon_item.h"
#include "store/illustrations.h"
#include "store/install.h"
#include "store/libraries.h"
#include "store/projects.h"
#include "store/search.h"

namespace kemrit::app {

// The kinds the record readers name in their messages ("invalid type: map,
// expected struct Asset" and so on), for Decode<Asset>, Decode<ImportedSvg>
// and Decode<CustomIconInput>.
inline constexpr std::string_view expecting_asset = "struct Asset";
inline constexpr std::string_view expecting_imported_svg = "struct ImportedSvg";
inline constexpr std::string_view expecting_custom_icon_input = "struct CustomIconInput";

// The reader's own messages.
std::string invalid_type(const nlohmann::json& found, std::string_view expected);
std::string invalid_value(const nlohmann::json& found, std::string_view expected);

// Reads one JSON value as an argument kind; the error is the reader's message.
template <class T>
struct Decode;

template <>
struct Decode<std::string> {
  static Result<std::string> read(const nlohmann::json& value);
};
template <>
struct Decode<std::int64_t> {
  static Result<std::int64_t> read(const nlohmann::json& value);
};
template <>
struct Decode<std::uint32_t> {
  static Result<std::uint32_t> read(const nlohmann::json& value);
};
template <>
struct Decode<bool> {
  static Result<bool> read(const nlohmann::json& value);
};
template <>
struct Decode<store::Asset> {
  static Result<store::Asset> read(const nlohmann::json& value);
};
template <>
struct Decode<store::ImportedSvg> {
  static Result<store::ImportedSvg> read(const nlohmann::json& value);
};
template <>
struct Decode<store::CustomIconInput> {
  static Result<store::CustomIconInput> read(const nlohmann::json& value);
};
// A map of texts: an object whose every value is a string ("a map").
template <>
struct Decode<std::map<std::string, std::string>> {
  static Result<std::map<std::string, std::string>> read(const nlohmann::json& value);
};
// A list: an array whose every element is read as T; the first bad element decides.
template <class T>
struct Decode<std::vector<T>> {
  static Result<std::vector<T>> read(const nlohmann::json& value) {
    if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& element : value) {
      auto item = Decode<T>::read(element);
      if (!item) return fail(std::move(item.error()));
      out.push_back(std::move(*item));
    }
    return out;
  }
};
template <class T>
struct Decode<std::optional<T>> {
  static Result<std::optional<T>> read(const nlohmann::json& value) {
    if (value.is_null()) return std::nullopt;
    auto inner = Decode<T>::read(value);
    if (!inner) return fail(std::move(inner.error()));
    return std::optional<T>(std::move(*inner));
  }
};

template <class T>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

// The arguments of one call, read key by key in the command's order. After
// the first failure nothing more is looked at: later reads give empty values
// and error() keeps the first failure's full text.
class Args {
 public:
  Args(std::string_view command, const nlohmann::json& args) : command_(command), args_(args) {}

  template <class T>
  T get(std::string_view key) {
    if (error_) return T{};
    const nlohmann::json* value = find(key);
    if (!value) {
      if constexpr (kIsOptional<T>) {
        return T{};
      } else {
        fail_with(key, "command " + std::string(command_) + " missing required key " + std::string(key));
        return T{};
      }
    }
    auto read = Decode<T>::read(*value);
    if (!read) {
      fail_with(key, read.error());
      return T{};
    }
    return std::move(*read);
  }

  explicit operator bool() const { return !error_; }
  const std::string& error() const { return *error_; }

 private:
  const nlohmann::json* find(std::string_view key) const;
  void fail_with(std::string_view key, const std::string& message);

  std::string_view command_;
  const nlohmann::json& args_;
  std::optional<std::string> error_;
};

// Answer writers: compact JSON text. Objects built at run time come out with
// their keys in ascending byte order (nlohmann::json keeps them so).
inline std::string write_null() { return "null"; }
inline std::string write_bool(bool value) { return value ? "true" : "false"; }
// Any generic value: objects, arrays, texts, lists of texts. Fails on text
// that is not UTF-8, with the writer's message.
Result<std::string> write_json(const nlohmann::json& value);
// One JSON string (quotation mark, backslash and control characters escaped;
// "/" and non-ASCII written as they are), the same text as write_json gives.
Result<std::string> write_json_string(std::string_view text);
// The same, appended to `out`; long texts (whole SVG files) are written
// without a copy into a JSON value.
Result<void> append_json_string(std::string& out, std::string_view text);
// A list of texts as a JSON array.
Result<std::string> write_json_texts(const std::vector<std::string>& texts);

// The field-order writer of imported illustrations: id, name, title, svg,
// viewBox, collection (an absent collection is written as "").
template <class Svg>
Result<std::string> imported_svgs_to_json(const std::vector<Svg>& svgs);

// One call on its way: the command body reads its arguments from it, takes
// the database path, runs its job and answers through it, exactly once.
class Task {
 public:
  // `inline_answer`: a synchronous command on the main thread answers the
  // responder at once; an asynchronous one hands the answer to the main thread.
  Task(App& app, Call call, std::uint64_t id, bool inline_answer);

  App& app() { return reply_->app; }
  const Call& call() const { return call_; }
  const std::string& name() const { return call_.name; }
  std::uint64_t id() const { return reply_->id; }
  Args args() const { return Args(call_.name, call_.args); }

  // A copy of AppState's database path; without AppState the call is
  // rejected and the result is empty.
  std::optional<std::string> db_path();

  // Runs `job` on the blocking pool and answers with `write` of its value
  // (handed over: `write` may move from it), with its error text unchanged, or
  // with the run time's text when it threw.
  template <class T, class Write>
  void run_job(std::function<Result<T>()> job, Write write);
  // The same for a job with no value: answers null.
  void run_job(std::function<Result<void>()> job);

  void resolve(std::string json_text) { reply_->answer(std::move(json_text)); }
  void reject(std::string error_text) { reply_->answer(fail(std::move(error_text))); }
  void answer(Result<std::string> outcome) { reply_->answer(std::move(outcome)); }

  // The last resort of whatever runs the call's code: called inside a catch
  // block, answers with the run time's text for what was thrown ("task {}
  // panicked with message {}"), unless the call has been answered. Throws
  // nothing.
  void answer_thrown() noexcept { reply_->answer_thrown(); }

 private:
  struct Reply {
    App& app;
    std::shared_ptr<Responder> responder;
    bool inline_answer;
    std::uint64_t id;
    std::atomic<bool> done{false};
    void answer(Result<std::string> outcome);
    void answer_thrown() noexcept;
  };

  Call call_;
  std::shared_ptr<Reply> reply_;
};

template <class T, class Write>
void Task::run_job(std::function<Result<T>()> job, Write write) {
  auto reply = reply_;
  reply->app.runtime().spawn_blocking<Result<T>>(
      std::move(job), [reply, write = std::move(write)](std::expected<Result<T>, JoinError> outcome) {
        try {
          if (!outcome) return reply->answer(fail(outcome.error().text()));
          if (!*outcome) return reply->answer(fail(std::move(outcome->error())));
          reply->answer(write(std::move(**outcome)));
        } catch (...) {
          reply->answer_thrown();
        }
      });
}

// The answer of a job's value, by its kind.
inline Result<std::string> write_answer(const nlohmann::json& value) { return write_json(value); }
inline Result<std::string> write_answer(const std::vector<std::string>& texts) { return write_json_texts(texts); }
// A job that already wrote its answer's JSON text hands it over as it is.
inline Result<std::string> take_text(std::string&& text) { return std::move(text); }
// Records with their keys in field order: id, name; key, title, kind, svg,
// license, source (project_commands.cpp).
Result<std::string> write_answer(const std::vector<store::Project>& projects);
Result<std::string> write_answer(const std::vector<store::Asset>& assets);
// The store's records as key-ordered objects, through the store's writers
// (store/records_json.h), which the MCP tools use too (icon_commands.cpp;
// install's in network_commands.cpp). Icon items are taken whole, so that
// their texts are moved into the answer.
Result<std::string> write_answer(store::SearchResult result);
Result<std::string> write_answer(std::vector<store::IconItem> items);
Result<std::string> write_answer(const std::vector<store::LibraryInfo>& libraries);
Result<std::string> write_answer(const std::vector<store::RemovedLibrary>& libraries);
Result<std::string> write_answer(const std::vector<store::PreviewIcon>& icons);
Result<std::string> write_answer(const std::map<std::string, store::LibraryUsage>& usage);
Result<std::string> write_answer(const store::InstalledCollection& installed);

// An argument of a command's row: its key and its kind.
template <class T>
struct Key {
  std::string_view name;
};
template <class T>
constexpr Key<T> key(std::string_view name) {
  return Key<T>{name};
}

namespace detail {
// The arguments in the order given, then one job that calls `call` with
// their values, answered with `write` of its value (null for none).
template <class Write, class Call, class... T>
void run_command(Task& task, Write write, Call call, Key<T>... keys) {
  Args args = task.args();
  // A braced list reads the keys left to right, so the first failure wins.
  std::tuple<T...> values{args.template get<T>(keys.name)...};
  if (!args) return task.reject(args.error());
  using Outcome = std::invoke_result_t<Call, const T&...>;
  auto job = [call = std::move(call), values = std::move(values)]() -> Outcome { return std::apply(call, values); };
  if constexpr (std::is_void_v<typename Outcome::value_type>) {
    task.run_job(std::move(job));
  } else {
    task.run_job<typename Outcome::value_type>(std::move(job), std::move(write));
  }
}
}  // namespace detail

// The whole frame of a command over the database: AppState, the arguments
// in the order given, one job that calls `operation` with a copy of the
// database path and the values, and the answer written by `write` (null for
// none).
template <class Write, class Operation, class... T>
void db_command_with(Task& task, Write write, Operation operation, Key<T>... keys) {
  auto db = task.db_path();
  if (!db) return;
  detail::run_command(
      task, std::move(write), [operation, db = std::move(*db)](const T&... values) { return operation(db, values...); },
      keys...);
}

// The same, answered by the value's kind.
template <class Operation, class... T>
void db_command(Task& task, Operation operation, Key<T>... keys) {
  db_command_with(
      task, [](auto&& value) { return write_answer(std::forward<decltype(value)>(value)); }, operation, keys...);
}

// The frame of a command whose job needs no database: no AppState.
template <class Write, class Operation, class... T>
void job_command(Task& task, Write write, Operation operation, Key<T>... keys) {
  detail::run_command(task, std::move(write), operation, keys...);
}

template <class Svg>
Result<std::string> imported_svgs_to_json(const std::vector<Svg>& svgs) {
  std::string out = "[";
  auto field = [&out](std::string_view key, std::string_view value) -> Result<void> {
    out += key;
    return append_json_string(out, value);
  };
  for (std::size_t i = 0; i < svgs.size(); ++i) {
    const Svg& svg = svgs[i];
    std::string_view collection;
    if constexpr (kIsOptional<std::remove_cvref_t<decltype(svg.collection)>>) {
      if (svg.collection) collection = *svg.collection;
    } else {
      collection = svg.collection;
    }
    if (i) out += ',';
    for (auto r :
         {field("{\"id\":", svg.id), field(",\"name\":", svg.name), field(",\"title\":", svg.title),
          field(",\"svg\":", svg.svg), field(",\"viewBox\":", svg.view_box), field(",\"collection\":", collection)}) {
      if (!r) return fail(std::move(r.error()));
    }
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace kemrit::app
