#pragma once
// Named pipes for tests of readers that must never wait on one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <stdexcept>
#include <utility>

namespace kemrit::testing {

inline void make_named_pipe(const std::filesystem::path& path) {
  if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed: " + path.string());
}

// Runs `call` (which reads `pipe` somewhere) and returns what it returns.
// When it has not come back within two minutes it is waiting on the pipe (the
// call may seed a database first, slow under a sanitizer on a busy machine,
// so the guard is generous): the test fails, and a writer that comes and goes
// lets the reader see the end of the file, so the test ends rather than hangs.
template <class Call>
auto without_waiting_on(const std::filesystem::path& pipe, Call call) {
  auto running = std::async(std::launch::async, std::move(call));
  if (running.wait_for(std::chrono::minutes(2)) == std::future_status::timeout) {
    ADD_FAILURE() << "waited on the named pipe " << pipe;
    ::close(::open(pipe.c_str(), O_WRONLY));
  }
  return running.get();
}

}  // namespace kemrit::testing
