#include "main/instance.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace kemrit::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempDir;

// Short waits: these tests make every wait run out on purpose.
constexpr InstanceWaits kShort{.unreachable = 300ms, .answer = 300ms};

// Plays the running instance for one request: reads it to its end, answers
// `answer` (nothing when empty) and closes. What it read.
std::string serve_once(int listener, std::string_view answer) {
  files::Fd connection(::accept(listener, nullptr, nullptr));
  if (connection.get() < 0) return "accept failed";
  if (!peer_is_own_user(connection.get())) return "peer of another user";
  std::string request;
  char buffer[64];
  for (ssize_t n; (n = ::read(connection.get(), buffer, sizeof buffer)) > 0;) request.append(buffer, n);
  if (!answer.empty()) (void)files::write_all(connection.get(), answer);
  return request;
}

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return 0;
  return info.st_mode;
}

TEST(InstanceTest, FirstStartMakesTheFolderAndListensInIt) {
  TempDir home;
  const fs::path folder = home.path() / "Library/Application Support/dev.vellox.desktop";
  InstanceClaim claim = claim_data_folder(folder, kShort);
  ASSERT_EQ(claim.role, InstanceRole::first);
  EXPECT_GE(claim.lock.get(), 0);
  EXPECT_GE(claim.listener.get(), 0);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(S_ISSOCK(mode_of(folder / kInstanceSocketName)));
  EXPECT_EQ(mode_of(folder / kInstanceSocketName) & 0777, 0600u);
  EXPECT_TRUE(S_ISREG(mode_of(folder / kInstanceLockName)));
}

TEST(InstanceTest, SecondStartIsShownByTheRunningInstance) {
  // The second path is longer than a socket address holds: the socket is
  // then reached through the open folder.
  TempDir home;
  for (const fs::path& folder : {home.path() / "short", home.path() / std::string(150, 'x')}) {
    SCOPED_TRACE(folder.string().size());
    InstanceClaim first = claim_data_folder(folder, kShort);
    ASSERT_EQ(first.role, InstanceRole::first);
    std::string request;
    std::thread running([&] { request = serve_once(first.listener.get(), kShownAnswer); });
    InstanceClaim second = claim_data_folder(folder, kShort);
    running.join();
    EXPECT_EQ(second.role, InstanceRole::shown);
    EXPECT_EQ(request, kShowRequest);
    EXPECT_LT(second.lock.get(), 0);
    EXPECT_LT(second.listener.get(), 0);
  }
}

TEST(InstanceTest, WhatAnEndedInstanceLeftBlocksNothing) {
  TempDir home;
  const fs::path folder = home.path() / "data";
  {
    // Killed: its lock goes with it, its socket file stays.
    InstanceClaim ended = claim_data_folder(folder, kShort);
    ASSERT_EQ(ended.role, InstanceRole::first);
  }
  ASSERT_TRUE(S_ISSOCK(mode_of(folder / kInstanceSocketName)));
  InstanceClaim next = claim_data_folder(folder, kShort);
  ASSERT_EQ(next.role, InstanceRole::first);
  // The new socket is the one that listens.
  std::string request;
  std::thread running([&] { request = serve_once(next.listener.get(), kShownAnswer); });
  EXPECT_EQ(claim_data_folder(folder, kShort).role, InstanceRole::shown);
  running.join();
  EXPECT_EQ(request, kShowRequest);
}

TEST(InstanceTest, AnInstanceEndingWithoutAnAnswerHandsTheFolderOn) {
  TempDir home;
  const fs::path folder = home.path() / "data";
  auto ending = std::make_unique<InstanceClaim>(claim_data_folder(folder, kShort));
  ASSERT_EQ(ending->role, InstanceRole::first);
  std::thread running([&] {
    serve_once(ending->listener.get(), "");  // closes unanswered, as without a window
    ending.reset();                          // then the process is gone
  });
  InstanceClaim next = claim_data_folder(folder, InstanceWaits{.unreachable = 60s, .answer = 60s});
  running.join();
  EXPECT_EQ(next.role, InstanceRole::first);
}

TEST(InstanceTest, WaitsThatRunOut) {
  TempDir home;
  const fs::path folder = home.path() / "data";
  {
    // Taken but never answered (the running instance is stuck).
    InstanceClaim stuck = claim_data_folder(folder, kShort);
    ASSERT_EQ(stuck.role, InstanceRole::first);
    EXPECT_EQ(claim_data_folder(folder, kShort).role, InstanceRole::silent);
  }
  {
    // Locked, but nothing listens (its socket was removed): a start of its own.
    InstanceClaim holder = claim_data_folder(folder, kShort);
    ASSERT_EQ(holder.role, InstanceRole::first);
    fs::remove(folder / kInstanceSocketName);
    EXPECT_EQ(claim_data_folder(folder, kShort).role, InstanceRole::alone);
  }
}

TEST(InstanceTest, FoldersThatCannotBeClaimed) {
  TempDir home;
  // A file where the folder should be.
  std::ofstream(home.path() / "file") << "x";
  EXPECT_EQ(claim_data_folder(home.path() / "file", kShort).role, InstanceRole::alone);
  EXPECT_EQ(claim_data_folder(home.path() / "file" / "data", kShort).role, InstanceRole::alone);
  // Something of the user's where the socket goes: left alone, no claim.
  const fs::path folder = home.path() / "data";
  fs::create_directories(folder / kInstanceSocketName);
  EXPECT_EQ(claim_data_folder(folder, kShort).role, InstanceRole::alone);
  EXPECT_TRUE(fs::is_directory(folder / kInstanceSocketName));
  // The lock is not held after a claim that failed.
  files::Fd lock(::open((folder / kInstanceLockName).c_str(), O_RDWR));
  ASSERT_GE(lock.get(), 0);
  EXPECT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
}

TEST(InstanceTest, PeerOfAnotherUserIsRefused) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  files::Fd a(pair[0]), b(pair[1]);
  EXPECT_TRUE(peer_is_own_user(a.get()));
  files::Fd not_a_socket(::open("/dev/null", O_RDONLY));
  EXPECT_FALSE(peer_is_own_user(not_a_socket.get()));

  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to be made";
  TempDir dir;
  ::chmod(dir.path().c_str(), 0777);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = (dir.path() / "s").string();
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  files::Fd listener(::socket(AF_UNIX, SOCK_STREAM, 0));
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::chmod(path.c_str(), 0777);
  ASSERT_EQ(::listen(listener.get(), 1), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool ok = ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
                    ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    _exit(ok ? 0 : 1);
  }
  files::Fd connection(::accept(listener.get(), nullptr, nullptr));
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(peer_is_own_user(connection.get()));
}

}  // namespace
}  // namespace kemrit::app
