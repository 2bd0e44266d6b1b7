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
}

// A socket left bound by a process that has gone: nothing listens on it.
void make_stale_socket(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  files::Fd socket(::socket(AF_UNIX, SOCK_STREAM, 0));
  ASSERT_EQ(::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
}

// Whatever stands at the socket's name when the first start takes the lock
// is removed (a link itself, never what it points to), so a later start is
// shown the running window; only a folder that holds anything stays, and the
// start goes on alone, saying why.
TEST(InstanceTest, StrayEntriesAtTheSocketsName) {
  TempDir home;
  const fs::path folder = home.path() / "data";
  const fs::path stray = folder / kInstanceSocketName;
  const fs::path target_file = home.path() / "target.txt";
  const fs::path target_folder = home.path() / "target-folder";
  enum class Kind { file, empty_folder, link_to_file, dangling_link, link_to_folder, pipe, stale_socket, full_folder };
  struct Row {
    const char* label;
    Kind kind;
  };
  const Row rows[] = {
      {"regular file", Kind::file},
      {"empty folder", Kind::empty_folder},
      {"link to a file", Kind::link_to_file},
      {"dangling link", Kind::dangling_link},
      {"link to a folder", Kind::link_to_folder},
      {"named pipe", Kind::pipe},
      {"stale socket", Kind::stale_socket},
      {"folder that holds a file", Kind::full_folder},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    fs::remove_all(folder);
    fs::remove_all(target_folder);
    fs::create_directories(folder);
    fs::create_directories(target_folder);
    std::ofstream(target_file) << "the user's";
    std::ofstream(target_folder / "inside.txt") << "the user's";
    switch (row.kind) {
      case Kind::file: std::ofstream(stray) << "x"; break;
      case Kind::empty_folder: fs::create_directory(stray); break;
      case Kind::link_to_file: fs::create_symlink(target_file, stray); break;
      case Kind::dangling_link: fs::create_symlink(home.path() / "missing", stray); break;
      case Kind::link_to_folder: fs::create_directory_symlink(target_folder, stray); break;
      case Kind::pipe: ASSERT_EQ(::mkfifo(stray.c_str(), 0600), 0); break;
      case Kind::stale_socket: make_stale_socket(stray); break;
      case Kind::full_folder:
        fs::create_directory(stray);
        std::ofstream(stray / "keep.txt") << "the user's";
        break;
    }

    InstanceClaim first = claim_data_folder(folder, kShort);
    // What the links pointed to is never touched.
    EXPECT_EQ(testing::read_bytes(target_file.string()), "the user's");
    EXPECT_EQ(testing::read_bytes((target_folder / "inside.txt").string()), "the user's");
    EXPECT_FALSE(fs::exists(home.path() / "missing"));

    if (row.kind == Kind::full_folder) {
      EXPECT_EQ(first.role, InstanceRole::alone);
      EXPECT_EQ(first.note, "Kemrit starts without a single instance: " + stray.string() +
                                " cannot be removed (Directory not empty (os error 39)); a later start opens a "
                                "second window");
      EXPECT_EQ(testing::read_bytes((stray / "keep.txt").string()), "the user's");
      // The lock is not held after a claim that failed.
      files::Fd lock(::open((folder / kInstanceLockName).c_str(), O_RDWR));
      ASSERT_GE(lock.get(), 0);
      EXPECT_EQ(::flock(lock.get(), LOCK_EX | LOCK_NB), 0);
      continue;
    }
    ASSERT_EQ(first.role, InstanceRole::first);
    EXPECT_EQ(first.note, "");
    EXPECT_TRUE(S_ISSOCK(mode_of(stray)));
    std::string request;
    std::thread running([&] { request = serve_once(first.listener.get(), kShownAnswer); });
    const InstanceRole second = claim_data_folder(folder, kShort).role;
    if (second != InstanceRole::shown) ::shutdown(first.listener.get(), SHUT_RDWR);  // ends the wait in accept
    running.join();
    EXPECT_EQ(second, InstanceRole::shown);
    EXPECT_EQ(request, kShowRequest);
  }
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
