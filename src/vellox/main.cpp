// The executable's entry: the MCP server when any argument is exactly "--mcp",
// the desktop application otherwise.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string_view>

#include "downloads/http.h"
#include "mcp/server.h"
#include "vellox/desktop_start.h"

namespace {

// As a language runtime would at start: standard streams that the parent
// closed are opened on /dev/null, so that no file opened later can take their
// numbers, and a write to a closed pipe fails with an error instead of ending
// the process.
void prepare_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDWR);
  }
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace

int main(int argc, char** argv) {
  prepare_standard_streams();
  // The program's own path counts too; only the exact bytes select the mode.
  for (int i = 0; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--mcp") {
      kemrit::mcp::run_mcp_server();
      return 0;
    }
  }
  kemrit::downloads::init_http();  // before any thread can fetch
  return kemrit::app::run_desktop();
}
