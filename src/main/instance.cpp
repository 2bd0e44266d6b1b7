#include "main/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "main/paths.h"

namespace kemrit::app {
namespace {

using files::Fd;
using Clock = std::chrono::steady_clock;

// Room for the answer and one byte more, so that a longer text is seen as one.
constexpr std::size_t kAnswerRoom = kShownAnswer.size() + 1;
constexpr auto kRetryPause = std::chrono::milliseconds(20);
// Starts that may wait in the queue while the instance runs its setup step.
constexpr int kQueuedRequests = 64;

// The socket's address: its path when that fits sun_path (108 bytes), else
// the same file reached through the open folder, which any folder depth fits.
std::optional<sockaddr_un> socket_address(const std::filesystem::path& folder, int folder_fd) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = (folder / kInstanceSocketName).string();
  if (path.size() >= sizeof address.sun_path) {
    path = "/proc/self/fd/" + std::to_string(folder_fd) + "/" + std::string(kInstanceSocketName);
    if (path.size() >= sizeof address.sun_path) return std::nullopt;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

int connect_to(int fd, const sockaddr_un& address) {
  return ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

// Empties the socket's place in the folder. Called with the lock held, so
// nothing there belongs to a running instance: a socket an ended one left, or
// a stray entry that would otherwise send every later start to a second full
// instance. unlinkat removes a link itself and never follows it; rmdir
// removes a folder only when it is empty.
Result<void> clear_socket_place(int folder_fd) {
  const std::string name(kInstanceSocketName);
  struct stat entry {};
  if (::fstatat(folder_fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return {};
    return fail(files::os_error_text(errno));
  }
  if (::unlinkat(folder_fd, name.c_str(), S_ISDIR(entry.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) {
    return fail(files::os_error_text(errno));
  }
  return {};
}

// Listens at the socket's place in the folder, cleared before.
Fd listen_at(int folder_fd, const sockaddr_un& address) {
  const std::string name(kInstanceSocketName);
  Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return Fd();
  if (::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return Fd();
  // Before listening, so that no other user can ever connect; the peer's
  // user is checked on every request all the same.
  if (::fchmodat(folder_fd, name.c_str(), 0600, 0) != 0 || ::listen(socket.get(), kQueuedRequests) != 0) {
    ::unlinkat(folder_fd, name.c_str(), 0);
    return Fd();
  }
  return socket;
}

enum class Asked { shown, unreachable, silent };

// Sends the request to the instance listening at `address` and waits for its
// answer until `deadline`.
Asked ask_to_show(const sockaddr_un& address, Clock::time_point deadline) {
  // Not blocking: a full queue of requests is one more reason to try again.
  Fd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (socket.get() < 0 || connect_to(socket.get(), address) != 0) return Asked::unreachable;
  if (!peer_is_own_user(socket.get())) return Asked::unreachable;
  if (!files::write_all(socket.get(), kShowRequest) || ::shutdown(socket.get(), SHUT_WR) != 0) {
    return Asked::unreachable;
  }
  std::string answer;
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return Asked::silent;
    pollfd ready{socket.get(), POLLIN, 0};
    const int polled = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
    if (polled < 0 && errno != EINTR) return Asked::unreachable;
    if (polled <= 0) continue;
    char buffer[kAnswerRoom];
    const ssize_t n = ::read(socket.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return Asked::unreachable;  // reset: the instance ended meanwhile
    }
    if (n == 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
    if (answer.size() > kShownAnswer.size()) break;
  }
  // Closed without the answer: the instance is ending, or has no window yet.
  return answer == kShownAnswer ? Asked::shown : Asked::unreachable;
}

InstanceClaim claim_of(InstanceRole role) {
  InstanceClaim claim;
  claim.role = role;
  return claim;
}

}  // namespace

bool peer_is_own_user(int socket_fd) {
  ucred peer{};
  socklen_t size = sizeof peer;
  if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || size != sizeof peer) return false;
  return peer.uid == ::geteuid();
}

InstanceClaim claim_data_folder(const std::filesystem::path& folder, const InstanceWaits& waits) {
  // Whatever fails here, the start goes on without a claim: the setup step
  // reports a folder it cannot use, and two instances on one folder work as
  // MCP servers beside the application do.
  if (!create_data_folder(folder)) return claim_of(InstanceRole::alone);
  Fd folder_fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder_fd.get() < 0) return claim_of(InstanceRole::alone);
  auto address = socket_address(folder, folder_fd.get());
  if (!address) return claim_of(InstanceRole::alone);
  // Close-on-exec: a program the application starts (a browser for a link)
  // must not keep the folder claimed after the application ends.
  Fd lock(::openat(folder_fd.get(), std::string(kInstanceLockName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW,
                   0600));
  if (lock.get() < 0) return claim_of(InstanceRole::alone);

  const auto give_up_at = Clock::now() + waits.unreachable;
  for (;;) {
    if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) {
      if (auto cleared = clear_socket_place(folder_fd.get()); !cleared) {
        InstanceClaim claim = claim_of(InstanceRole::alone);
        claim.note = "Kemrit starts without a single instance: " + (folder / kInstanceSocketName).string() +
                     " cannot be removed (" + cleared.error() + "); a later start opens a second window";
        return claim;
      }
      Fd listener = listen_at(folder_fd.get(), *address);
      // Without a socket the lock would only keep later starts waiting.
      if (listener.get() < 0) return claim_of(InstanceRole::alone);
      return {InstanceRole::first, std::move(lock), std::move(listener), {}};
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return claim_of(InstanceRole::alone);  // no locks on this file system
    switch (ask_to_show(*address, Clock::now() + waits.answer)) {
      case Asked::shown: return claim_of(InstanceRole::shown);
      case Asked::silent: return claim_of(InstanceRole::silent);
      case Asked::unreachable: break;
    }
    if (Clock::now() >= give_up_at) return claim_of(InstanceRole::alone);
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace kemrit::app
