#pragma once
// The scripted local HTTPS server (tests/support/https_harness.mjs) for C++
// tests: started in a folder of its own, routes from a file that set_routes()
// replaces, the request log, and KEMRIT_TEST_NETWORK files pointing at it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/temp_dir.h"

extern char** environ;

namespace kemrit::testing {

class HttpsHarness {
 public:
  explicit HttpsHarness(const nlohmann::json& routes = nlohmann::json::array()) {
    set_routes(routes);
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::string node = "node";
    std::string script = std::string(KEMRIT_SOURCE_DIR) + "/tests/support/https_harness.mjs";
    std::string dir_flag = "--dir", routes_flag = "--routes";
    std::string dir = dir_.file("harness"), routes_file = routes_path();
    char* argv[] = {node.data(),        script.data(),      dir_flag.data(), dir.data(),
                    routes_flag.data(), routes_file.data(), nullptr};
    const int spawned = ::posix_spawnp(&pid_, "node", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
      ::close(out[0]);
      throw std::runtime_error("cannot start node");
    }
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    ready_ = nlohmann::json::parse(line, nullptr, false);
    if (ready_.is_discarded() || !ready_.value("ready", false)) {
      stop();
      throw std::runtime_error("the HTTPS harness did not start: " + line);
    }
  }
  ~HttpsHarness() { stop(); }
  HttpsHarness(const HttpsHarness&) = delete;
  HttpsHarness& operator=(const HttpsHarness&) = delete;

  const nlohmann::json& ready() const { return ready_; }
  int port(const char* name = "port") const { return ready_.at(name).get<int>(); }
  // "https://127.0.0.1:PORT" of a listener: "port", "wrongNamePort", ...
  std::string base(const char* name = "port") const { return "https://127.0.0.1:" + std::to_string(port(name)); }
  std::string ca() const { return ready_.at("ca"); }
  std::string other_ca() const { return ready_.at("otherCa"); }
  // The bases the default network file gives: "mirrors", "repository", ...
  const nlohmann::json& paths() const { return ready_.at("paths"); }

  // Takes effect with the next request.
  void set_routes(const nlohmann::json& routes) {
    const std::string path = routes_path();
    {
      std::ofstream out(path + ".new", std::ios::binary | std::ios::trunc);
      out << routes.dump();
    }
    std::filesystem::rename(path + ".new", path);
  }

  // Every logged event so far, oldest first.
  std::vector<nlohmann::json> log() const {
    std::vector<nlohmann::json> entries;
    std::ifstream in(ready_.at("log").get<std::string>());
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) entries.push_back(nlohmann::json::parse(line));
    }
    return entries;
  }
  // The paths requested on the main listener, oldest first.
  std::vector<std::string> requested_paths() const {
    std::vector<std::string> paths;
    for (const auto& entry : log()) {
      if (entry.value("listener", "") == "main") paths.push_back(entry.at("path"));
    }
    return paths;
  }

  // A KEMRIT_TEST_NETWORK file: this harness's CA and bases, with `changes`
  // merged over them (a null member removes the key).
  std::string network_file(const nlohmann::json& changes = nlohmann::json::object()) {
    nlohmann::json network = paths();
    network["ca"] = ca();
    network.merge_patch(changes);
    const std::string path = dir_.file("network-" + std::to_string(++network_files_) + ".json");
    std::ofstream(path, std::ios::binary) << network.dump();
    return path;
  }

  std::string file(const std::string& name) const { return dir_.file(name); }

 private:
  std::string routes_path() const { return dir_.file("routes.json"); }

  void stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  TempDir dir_;
  pid_t pid_ = -1;
  nlohmann::json ready_;
  int network_files_ = 0;
};

}  // namespace kemrit::testing
