#pragma once
// One desktop instance per data folder. The first start claims the folder (a
// lock held for the life of the process) and listens on a Unix socket in it;
// a later start on the same folder asks that instance to show its window and
// ends before its setup step, as a click on a running application's icon
// brings it forward. Instances with their own folders (their own HOME) never
// meet, and no session bus is needed.
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/files.h"

namespace kemrit::app {

inline constexpr std::string_view kInstanceLockName = "instance.lock";
inline constexpr std::string_view kInstanceSocketName = "instance.sock";

// The one request a second start sends (then it closes its side), and the
// answer once the window is shown. Anything else is refused.
inline constexpr std::string_view kShowRequest = "show\n";
inline constexpr std::string_view kShownAnswer = "shown\n";

enum class InstanceRole {
  first,   // this process holds the folder; `listener` takes second starts
  shown,   // the running instance has shown its window: this start ends
  alone,   // no claim can be made here (folder, lock or socket unusable): start without one
  silent,  // the running instance took the request but never answered
};

struct InstanceClaim {
  InstanceRole role = InstanceRole::alone;
  files::Fd lock;      // held while the process runs (first only)
  files::Fd listener;  // a listening socket (first only)
  // Why there is no single instance, when the user can do something about
  // it, as a line for standard error (alone only; often empty).
  std::string note;
};

struct InstanceWaits {
  // How long a start keeps trying while the lock is held but its socket takes
  // no request: the holder is between taking the lock and listening, or ending.
  std::chrono::milliseconds unreachable = std::chrono::seconds(5);
  // How long the running instance may take to answer: on a first start it
  // takes requests only once its setup step (database, built-in sets) is done.
  std::chrono::milliseconds answer = std::chrono::seconds(120);
};

// Creates `folder` when missing, then takes it for this process, or asks the
// instance that holds it to show its window. A lock whose holder has died is
// free again (the system drops it). Whatever the lock's holder finds at the
// socket's name is no live instance's and is removed (a socket left by an
// ended instance, a file, a link itself and never what it points to, a pipe,
// an empty folder); a folder that holds anything stays as it is, and the
// start goes on alone with a note.
InstanceClaim claim_data_folder(const std::filesystem::path& folder, const InstanceWaits& waits = {});

// True when the process at the other end of the connected Unix socket runs as
// this process's user.
bool peer_is_own_user(int socket_fd);

}  // namespace kemrit::app
