// kemrit-driver DB: runs the real command dispatcher headless over the
// database file DB (brought up to date first). Reads one request per line,
//   {"id":…,"cmd":"search","args":{…}}
// and prints one line per call as it completes:
//   {"id":…,"ok":ANSWER}   or   {"id":…,"err":"TEXT"}
// The window is a stand-in (label "main", always there); HOME and TMPDIR
// place the data and drag-out folders as in the application. Exits when
// input ends and every call has been answered.
#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "../support/fake_shell.h"
#include "downloads/http.h"
#include "main/dispatcher.h"
#include "store/db.h"

namespace {

using nlohmann::json;

std::string text_json(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

void print_line(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// Answers one call with a printed line; runs on the driver's main thread.
class LineResponder : public kemrit::app::Responder {
 public:
  LineResponder(std::string id, int& outstanding) : id_(std::move(id)), outstanding_(outstanding) {}
  void resolve(std::string json_text) override { done("{\"id\":" + id_ + ",\"ok\":" + json_text + "}"); }
  void reject(std::string error_text) override { done("{\"id\":" + id_ + ",\"err\":" + text_json(error_text) + "}"); }

 private:
  void done(const std::string& line) {
    print_line(line);
    --outstanding_;
  }
  std::string id_;
  int& outstanding_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kemrit-driver DATABASE\n");
    return 2;
  }
  kemrit::app::tune_process_for_jobs();  // first, as the application's start does
  kemrit::downloads::init_http();
  // The locale of the environment, as GTK sets it in the application: what
  // the commands read must not depend on it.
  std::setlocale(LC_ALL, "");
  const std::string db_path = argv[1];
  if (auto ready = kemrit::store::init_db(db_path); !ready) {
    std::fprintf(stderr, "kemrit-driver: %s\n", ready.error().c_str());
    return 1;
  }

  kemrit::testing::FakeShell shell;
  kemrit::app::App app(shell, kemrit::app::Runtime::Options{});
  app.manage(kemrit::app::AppState{db_path});

  int outstanding = 0;  // main thread only
  bool input_ended = false;

  auto handle = [&](const std::string& line) {
    json request = json::parse(line, nullptr, false);
    if (request.is_discarded() || !request.is_object()) {
      print_line("{\"id\":null,\"err\":\"invalid request line\"}");
      return;
    }
    const std::string id = request.contains("id") ? request["id"].dump() : "null";
    if (!request.contains("cmd") || !request["cmd"].is_string()) {
      print_line("{\"id\":" + id + ",\"err\":\"request without a cmd text\"}");
      return;
    }
    const std::string name = request["cmd"].get<std::string>();
    json args = request.contains("args") ? request["args"] : json();
    ++outstanding;
    auto responder = std::make_shared<LineResponder>(id, outstanding);
    if (!kemrit::app::invoke_handler(app, kemrit::app::Call{name, std::move(args), "main", responder})) {
      responder->reject("Command " + name + " not found");
    }
  };

  // Calls reach the dispatcher on the main thread, as the shell delivers them.
  std::thread reader([&] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
      shell.post_to_main_thread([&handle, line] { handle(line); });
    }
    shell.post_to_main_thread([&] { input_ended = true; });
  });

  while (!shell.run_until([&] { return input_ended && outstanding == 0; }, std::chrono::hours(24))) {
  }
  reader.join();
  return 0;
}
