/*
 * Tests the frame that turns JSON into typed values and back. Decode<T>::read reads single values
 * and records, and returns errors whose wording shows the kind and the value. Args reads a
 * command's named arguments and keeps only the first failure, prefixed with the key and the
 * command. write_json, write_json_string, write_json_texts and imported_svgs_to_json write compact
 * JSON. Task runs a job on a worker and answers on the main thread, turning exceptions into
 * answers.
 */
#include "main/frame.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "support/fake_shell.h"

namespace kemrit::app {
namespace {

using nlohmann::json;
using testing::Answers;
using testing::FakeShell;

// Reads `value` (JSON text) as the kind and gives the value's dump or the
// reader's message.
template <class T>
std::string read_as(const std::string& value) {
  // read gives a Result. Its error text is what the tables compare.
  auto read = Decode<T>::read(json::parse(value));
  if (!read) return "error: " + read.error();
  if constexpr (kIsOptional<T>) {
    // For optional kinds a JSON null reads as an empty optional, shown as "none".
    if (!*read) return "none";
    return json(**read).dump();
  } else {
    return json(*read).dump();
  }
}

struct ReaderCase {
  const char* kind;
  const char* input;
  const char* expected;
};

// Maps a table's kind name to the C++ type to read.
std::string read_kind(const std::string& kind, const std::string& input) {
  if (kind == "text") return read_as<std::string>(input);
  if (kind == "integer") return read_as<std::int64_t>(input);
  if (kind == "count") return read_as<std::uint32_t>(input);
  if (kind == "boolean") return read_as<bool>(input);
  if (kind == "texts") return read_as<std::vector<std::string>>(input);
  if (kind == "optional count") return read_as<std::optional<std::uint32_t>>(input);
  if (kind == "optional text") return read_as<std::optional<std::string>>(input);
  return "unknown kind";
}

TEST(ReaderTest, MessagesByKindAndValue) {
  const ReaderCase cases[] = {
      {"text", R"("x")", R"("x")"},
      {"text", R"("")", R"("")"},
      {"text", "5", "error: invalid type: integer `5`, expected a string"},
      {"text", "-5", "error: invalid type: integer `-5`, expected a string"},
      {"text", "true", "error: invalid type: boolean `true`, expected a string"},
      {"text", "null", "error: invalid type: null, expected a string"},
      {"text", "[]", "error: invalid type: sequence, expected a string"},
      {"text", "{}", "error: invalid type: map, expected a string"},
      {"integer", "-9223372036854775808", "-9223372036854775808"},
      {"integer", "9223372036854775807", "9223372036854775807"},
      {"integer", "9223372036854775808", "error: invalid value: integer `9223372036854775808`, expected i64"},
      {"integer", "1.5", "error: invalid type: floating point `1.5`, expected i64"},
      {"integer", "3.0", "error: invalid type: floating point `3.0`, expected i64"},
      {"integer", "1e2", "error: invalid type: floating point `100.0`, expected i64"},
      {"integer", "-0.0", "error: invalid type: floating point `-0.0`, expected i64"},
      {"integer", "1e21", "error: invalid type: floating point `1000000000000000000000.0`, expected i64"},
      {"integer", "0.000001", "error: invalid type: floating point `0.000001`, expected i64"},
      {"integer", R"("12")", R"(error: invalid type: string "12", expected i64)"},
      {"count", "0", "0"},
      {"count", "4294967295", "4294967295"},
      {"count", "4294967296", "error: invalid value: integer `4294967296`, expected u32"},
      {"count", "-1", "error: invalid value: integer `-1`, expected u32"},
      {"count", "2.5", "error: invalid type: floating point `2.5`, expected u32"},
      {"count", R"("x")", R"(error: invalid type: string "x", expected u32)"},
      {"count", "false", "error: invalid type: boolean `false`, expected u32"},
      {"count", "18446744073709551615", "error: invalid value: integer `18446744073709551615`, expected u32"},
      {"boolean", "true", "true"},
      {"boolean", "1", "error: invalid type: integer `1`, expected a boolean"},
      {"boolean", R"("true")", R"(error: invalid type: string "true", expected a boolean)"},
      {"texts", R"(["a","b"])", R"(["a","b"])"},
      {"texts", "[]", "[]"},
      {"texts", R"(["a",1])", "error: invalid type: integer `1`, expected a string"},
      {"texts", R"("a")", R"(error: invalid type: string "a", expected a sequence)"},
      {"texts", "{}", "error: invalid type: map, expected a sequence"},
      {"optional count", "null", "none"},
      {"optional count", "7", "7"},
      {"optional count", R"("7")", R"(error: invalid type: string "7", expected u32)"},
      {"optional text", R"("")", R"("")"},
      // How strings are shown: quotes, backslashes and invisible characters escaped.
      {"integer", R"("a\"b\\c")", R"(error: invalid type: string "a\"b\\c", expected i64)"},
      {"integer", R"("l1\nl2\tx\r\u0000")", R"(error: invalid type: string "l1\nl2\tx\r\0", expected i64)"},
      {"integer", R"("\u0007\u007f\u200b\u00a0")",
       R"(error: invalid type: string "\u{7}\u{7f}\u{200b}\u{a0}", expected i64)"},
      {"integer", R"("e\u0301 图标 'q' /")", R"(error: invalid type: string "e\u{301} 图标 'q' /", expected i64)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_kind(c.kind, c.input), c.expected) << c.kind << " from " << c.input;
  }
}

// A record's fields joined by "|", or the reader's message.
template <class R>
std::string record_fields(const std::string& input) {
  auto read = Decode<R>::read(json::parse(input));
  if (!read) return "error: " + read.error();
  if constexpr (std::is_same_v<R, store::Asset>) {
    return read->key + "|" + read->title + "|" + read->kind + "|" + read->svg + "|" + read->license + "|" +
           read->source;
  } else if constexpr (std::is_same_v<R, store::ImportedSvg>) {
    return read->id + "|" + read->name + "|" + read->title + "|" + read->svg + "|" + read->view_box + "|" +
           read->collection;
  } else {
    return read->name + "|" + read->svg;
  }
}

std::string read_record_kind(const std::string& kind, const std::string& input) {
  if (kind == "asset") return record_fields<store::Asset>(input);
  if (kind == "svg") return record_fields<store::ImportedSvg>(input);
  if (kind == "icon") return record_fields<store::CustomIconInput>(input);
  if (kind == "svgs") {
    auto read = Decode<std::vector<store::ImportedSvg>>::read(json::parse(input));
    if (!read) return "error: " + read.error();
    std::string out;
    // Each element is shown as [id|collection], so the test can tell which form each element came
    // from.
    for (const auto& svg : *read) out += "[" + svg.id + "|" + svg.collection + "]";
    return out;
  }
  return "unknown kind";
}

TEST(ReaderTest, RecordsFromObjectsAndArrays) {
  // Objects are read by key and extra keys are ignored, and the first missing field in declared
  // order is reported. Arrays are positional, and their elements are read in order. That is why
  // ["a",null] fails on the null's type rather than on length. A seventh element fails on length
  // before its type is looked at. ImportedSvg's too-short message says 6 elements even though 5
  // are accepted, because the collection may be left out.
  const ReaderCase cases[] = {
      // Objects: fields by name, other keys ignored, the first absent required field in declared order.
      {"asset", R"({"source":"f","license":"e","svg":"d","kind":"c","title":"b","key":"a","extra":1})", "a|b|c|d|e|f"},
      {"asset", R"({"key":"a","title":"b","kind":"c","svg":"d","license":"e"})", "error: missing field `source`"},
      {"asset", R"({"title":"b"})", "error: missing field `key`"},
      {"asset", R"({})", "error: missing field `key`"},
      {"asset", R"({"key":"a","title":5})", "error: invalid type: integer `5`, expected a string"},
      // Arrays: field values in declared order.
      {"asset", R"(["a","b","c","d","e","f"])", "a|b|c|d|e|f"},
      {"asset", R"(["a","b","c","d","e"])", "error: invalid length 5, expected struct Asset with 6 elements"},
      {"asset", R"([])", "error: invalid length 0, expected struct Asset with 6 elements"},
      {"asset", R"(["a","b","c","d","e","f","g"])", "error: invalid length 7, expected fewer elements in array"},
      {"asset", R"(["a",null])", "error: invalid type: null, expected a string"},
      {"asset", R"(["a","b","c","d","e","f",7])", "error: invalid length 7, expected fewer elements in array"},
      // Anything else: the record's own expectation.
      {"asset", "null", "error: invalid type: null, expected struct Asset"},
      {"asset", R"("a")", R"(error: invalid type: string "a", expected struct Asset)"},
      {"asset", "3", "error: invalid type: integer `3`, expected struct Asset"},
      // ImportedSvg: the collection may be left out of either form, but not be null.
      {"svg", R"({"id":"i","name":"n","title":"t","svg":"s","viewBox":"v"})", "i|n|t|s|v|"},
      {"svg", R"({"id":"i","name":"n","title":"t","svg":"s","viewBox":"v","collection":"c"})", "i|n|t|s|v|c"},
      {"svg", R"({"id":"i","name":"n","title":"t","svg":"s","viewBox":"v","collection":null})",
       "error: invalid type: null, expected a string"},
      {"svg", R"({"id":"i","name":"n","title":"t","svg":"s","view_box":"v"})", "error: missing field `viewBox`"},
      {"svg", R"(["i","n","t","s","v"])", "i|n|t|s|v|"},
      {"svg", R"(["i","n","t","s","v","c"])", "i|n|t|s|v|c"},
      {"svg", R"(["i","n","t","s"])", "error: invalid length 4, expected struct ImportedSvg with 6 elements"},
      {"svg", R"(["i","n","t","s","v","c","x"])", "error: invalid length 7, expected fewer elements in array"},
      {"svg", R"(["i","n","t","s","v",null])", "error: invalid type: null, expected a string"},
      {"svg", "true", "error: invalid type: boolean `true`, expected struct ImportedSvg"},
      // CustomIconInput.
      {"icon", R"({"name":"a.svg","svg":"<svg/>","width":24})", "a.svg|<svg/>"},
      {"icon", R"({"svg":"<svg/>"})", "error: missing field `name`"},
      {"icon", R"(["a","b"])", "a|b"},
      {"icon", R"(["a"])", "error: invalid length 1, expected struct CustomIconInput with 2 elements"},
      {"icon", R"(["a","b","c"])", "error: invalid length 3, expected fewer elements in array"},
      {"icon", "[[]]", "error: invalid type: sequence, expected a string"},
      {"icon", "1.5", "error: invalid type: floating point `1.5`, expected struct CustomIconInput"},
      // Lists of records: an array, and the first bad element decides.
      {"svgs", "[]", ""},
      {"svgs", R"([["a","n","t","s","v"],{"id":"b","name":"n","title":"t","svg":"s","viewBox":"v","collection":"c"}])",
       "[a|][b|c]"},
      {"svgs", R"([["a","n","t","s","v"],["b"],null])",
       "error: invalid length 1, expected struct ImportedSvg with 6 elements"},
      {"svgs", R"({"id":"a"})", "error: invalid type: map, expected a sequence"},
      {"svgs", "null", "error: invalid type: null, expected a sequence"},
  };
  // Each failure prints the kind and input.
  for (const auto& c : cases) {
    EXPECT_EQ(read_record_kind(c.kind, c.input), c.expected) << c.kind << " from " << c.input;
  }
}

TEST(ArgsTest, RecordArgumentsNameTheKeyAndTheCommand) {
  // The only item lacks "svg", so reading "items" fails after "libraryName" succeeded.
  const json payload = json::parse(R"({"libraryName":"x","items":[{"name":"a"}]})");
  Args args("import_custom_icons", payload);
  args.get<std::string>("libraryName");
  args.get<std::vector<store::CustomIconInput>>("items");
  ASSERT_FALSE(args);
  // A record's own error is prefixed with the key and command it came from.
  EXPECT_EQ(args.error(), "invalid args `items` for command `import_custom_icons`: missing field `svg`");

  const json missing = json::parse(R"({"project":1})");
  // "asset" is absent, so the error is the missing-key form rather than the record's.
  Args project_args("project_add", missing);
  project_args.get<std::int64_t>("project");
  project_args.get<store::Asset>("asset");
  ASSERT_FALSE(project_args);
  EXPECT_EQ(project_args.error(),
            "invalid args `asset` for command `project_add`: command project_add missing required key asset");
}

TEST(ArgsTest, MissingWrongTypeOptionalAndFirstFailureOnly) {
  struct Case {
    const char* args;
    const char* expected;  // "ok" or the error text
  };
  // Extra keys and a differently cased "Query" are ignored, and a null optional reads as empty. A
  // payload that is no object makes every key missing.
  const Case cases[] = {
      {R"({"query":"a","page":1})", "ok"},
      {R"({"query":"a","page":1,"extra":[1,2],"Query":5})", "ok"},
      {R"({"query":"a","page":1,"library":null})", "ok"},
      {R"({"page":1})", "invalid args `query` for command `search`: command search missing required key query"},
      {R"({"query":"a","page":"2"})",
       R"(invalid args `page` for command `search`: invalid type: string "2", expected u32)"},
      {R"({"query":null,"page":1})",
       "invalid args `query` for command `search`: invalid type: null, expected a string"},
      // The first failure ends the reading: the bad page is never looked at.
      {R"({"query":1,"page":"x"})",
       "invalid args `query` for command `search`: invalid type: integer `1`, expected a string"},
      {R"({"query":"a","page":1,"library":3})",
       "invalid args `library` for command `search`: invalid type: integer `3`, expected a string"},
      // A payload that is no object: every key is missing.
      {R"([1,2])", "invalid args `query` for command `search`: command search missing required key query"},
      {R"("text")", "invalid args `query` for command `search`: command search missing required key query"},
      {R"(null)", "invalid args `query` for command `search`: command search missing required key query"},
  };
  for (const auto& c : cases) {
    const json payload = json::parse(c.args);
    Args args("search", payload);
    auto query = args.get<std::string>("query");
    auto page = args.get<std::uint32_t>("page");
    auto library = args.get<std::optional<std::string>>("library");
    // Once a get fails, the later gets do not change the error, and their values are only
    // meaningful when args is still true.
    EXPECT_EQ(args ? std::string("ok") : args.error(), c.expected) << c.args;
    if (args) {
      EXPECT_EQ(query, "a");
      EXPECT_EQ(page, 1u);
      EXPECT_FALSE(library.has_value());
    }
  }
}

TEST(WriterTest, CompactKeyOrderedAndEscapedAsJsonRequires) {
  json object = {{"total", 3}, {"items", json::array()}, {"elapsedMs", 1.5}, {"matchedQuery", "a/b"}};
  // Keys come out sorted with no spaces, and "/" is not escaped.
  EXPECT_EQ(*write_json(object), R"({"elapsedMs":1.5,"items":[],"matchedQuery":"a/b","total":3})");
  // The sort is by bytes: "B" before "a", and "ä" last because its UTF-8 bytes are above ASCII.
  EXPECT_EQ(*write_json(json{{"b", 1}, {"B", 2}, {"a", 3}, {"ä", 4}}), R"({"B":2,"a":3,"b":1,"ä":4})");
  EXPECT_EQ(*write_json_string("q\"\\\b\f\n\r\t\x01\x1f\x7f/图"), "\"q\\\"\\\\\\b\\f\\n\\r\\t\\u0001\\u001f\x7f/图\"");
  EXPECT_EQ(write_null(), "null");
  EXPECT_EQ(write_bool(true), "true");
  EXPECT_EQ(write_bool(false), "false");
  // Every ASCII byte, and text around it, is written as the JSON library writes it.
  for (int c = 0; c < 0x80; ++c) {
    // Each ASCII byte is placed between a letter and multi-byte text, and compared with nlohmann's
    // own dump.
    const std::string text = "a" + std::string(1, static_cast<char>(c)) + "é图😀";
    EXPECT_EQ(*write_json_string(text), json(text).dump()) << c;
  }
  EXPECT_EQ(*write_json_texts({"a", "\"", ""}), R"(["a","\"",""])");
  EXPECT_EQ(*write_json_texts({}), "[]");
  // The bytes ED A0 80 encode a surrogate, which is no valid UTF-8, so writing the list fails.
  EXPECT_FALSE(write_json_texts({"a", "\xed\xa0\x80"}));
  auto broken = write_json_string("\xff");
  ASSERT_FALSE(broken);
  // Invalid UTF-8 makes the writer fail, and its message says so.
  EXPECT_NE(broken.error().find("invalid UTF-8"), std::string::npos) << broken.error();
}

// A local type with only the members imported_svgs_to_json reads.
struct Svg {
  std::string id, name, title, svg, view_box;
  std::optional<std::string> collection;
};

TEST(WriterTest, ImportedSvgsKeepFieldOrder) {
  EXPECT_EQ(*imported_svgs_to_json(std::vector<Svg>{}), "[]");
  std::vector<Svg> svgs = {
      {"imported/ab", "n", "He said \"hi\"\nbye", "<svg/>", "0 0 24 24", std::nullopt},
      {"imported/cd", "m", "t", "<svg></svg>", "0 0 1 1", "c"},
  };
  // The fields keep their declared order rather than sorted order, and viewBox is written in camel
  // case. An absent collection is written as "".
  EXPECT_EQ(
      *imported_svgs_to_json(svgs),
      R"([{"id":"imported/ab","name":"n","title":"He said \"hi\"\nbye","svg":"<svg/>","viewBox":"0 0 24 24","collection":""},)"
      R"({"id":"imported/cd","name":"m","title":"t","svg":"<svg></svg>","viewBox":"0 0 1 1","collection":"c"}])");
  // One title that is no valid UTF-8 makes the whole list fail.
  svgs[1].title = "\xc3";
  EXPECT_FALSE(imported_svgs_to_json(svgs));
}

// A task that runs a job through the frame, on a fake shell.
class TaskTest : public ::testing::Test {
 protected:
  FakeShell shell;
  Answers answers;
  // Two workers, so a job and its writer can run off the main thread while the shell pumps the
  // main thread.
  App app{shell, Runtime::Options{.workers = 2}};

  // The responder records the answer into answers for the shell, with no arguments and window
  // "main".
  Call call(std::string name) { return Call{std::move(name), json::object(), "main", answers.responder(shell)}; }
  void run_async(std::function<void(Task&)> body) {
    // The body runs on a worker inside a Task with id 99, which the panic messages below quote.
    app.runtime().spawn([this, body, c = call("probe")]() mutable {
      Task task(app, std::move(c), 99, false);
      body(task);
    });
  }
  Answers::Answer wait_one() {
    // Pumps the main thread until every call made so far has an answer, then returns the newest
    // one.
    EXPECT_TRUE(shell.run_until([&] { return answers.answered() == answers.size(); }));
    return answers.at(answers.size() - 1);
  }
};

TEST_F(TaskTest, JobValueErrorAndThrowBecomeTheAnswer) {
  // A good job's value is written by the given writer. Sorted keys show that write_json was used.
  run_async([](Task& t) { t.run_job<json>([] { return Result<json>(json{{"b", 1}, {"a", 2}}); }, write_json); });
  auto a = wait_one();
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, R"({"a":2,"b":1})");
  // The answer is delivered on the main thread although the job ran on a worker.
  EXPECT_TRUE(a.on_main_thread);

  run_async([](Task& t) { t.run_job([]() -> Result<void> { return fail("图标库不存在"); }); });
  a = wait_one();
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "图标库不存在");

  // A Result<void> success answers "null".
  run_async([](Task& t) { t.run_job([]() -> Result<void> { return {}; }); });
  a = wait_one();
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, "null");

  run_async([](Task& t) { t.run_job([]() -> Result<void> { throw std::out_of_range("index 9"); }); });
  a = wait_one();
  EXPECT_FALSE(a.ok);
  // A std exception becomes "task <id> panicked with message <what()>".
  EXPECT_TRUE(a.text.starts_with("task ") && a.text.ends_with(" panicked with message index 9")) << a.text;

  // An exception that is no std::exception gives the message without its text.
  run_async([](Task& t) { t.run_job<json>([]() -> Result<json> { throw 42; }, write_json); });
  a = wait_one();
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.text.starts_with("task ") && a.text.ends_with(" panicked")) << a.text;

  // A value the writer cannot write: its message is the rejection.
  run_async([](Task& t) { t.run_job<json>([] { return Result<json>(json("\xfe")); }, write_json); });
  a = wait_one();
  EXPECT_FALSE(a.ok);
  EXPECT_NE(a.text.find("invalid UTF-8"), std::string::npos) << a.text;

  // Memory that ran out in the job, or in writing its answer: an answer all
  // the same.
  run_async([](Task& t) { t.run_job<json>([]() -> Result<json> { throw std::bad_alloc(); }, write_json); });
  a = wait_one();
  EXPECT_FALSE(a.ok);
  EXPECT_TRUE(a.text.starts_with("task ") && a.text.ends_with(" panicked with message std::bad_alloc")) << a.text;
  // Running out of memory inside the writer still gives an answer, with the full text for task 99.
  run_async([](Task& t) {
    t.run_job<json>([] { return Result<json>(json::array()); },
                    [](const json&) -> Result<std::string> { throw std::bad_alloc(); });
  });
  a = wait_one();
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "task 99 panicked with message std::bad_alloc");

  // A call that failed did not disturb the next one.
  run_async([](Task& t) { t.run_job<json>([] { return Result<json>(json::array()); }, write_json); });
  a = wait_one();
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, "[]");
  // Each call, failed or not, was answered exactly once.
  for (std::size_t i = 0; i < answers.size(); ++i) EXPECT_EQ(answers.at(i).times, 1) << i;
}

TEST_F(TaskTest, WithoutAppStateTheCallIsRejectedBeforeAnyJob) {
  bool job_ran = false;
  run_async([&](Task& t) {
    // db_path fails while no AppState is managed and answers the rejection itself, so the body
    // stops before any job.
    auto db = t.db_path();
    if (!db) return;
    t.run_job([&]() -> Result<void> {
      job_ran = true;
      return {};
    });
  });
  auto a = wait_one();
  EXPECT_FALSE(a.ok);
  // The rejection names the command of the call.
  EXPECT_EQ(a.text, "state not managed for command `probe`: AppState is not registered yet");
  EXPECT_FALSE(job_ran);

  EXPECT_TRUE(app.manage(AppState{"/x/icons.sqlite"}));
  // The first AppState managed wins. A second manage returns false and keeps the first path.
  EXPECT_FALSE(app.manage(AppState{"/y/icons.sqlite"}));
  EXPECT_EQ(app.state()->db_path, "/x/icons.sqlite");
}

}  // namespace
}  // namespace kemrit::app
