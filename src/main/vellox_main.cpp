// Stand-in entry until the MCP mode lands: the mode choice and the desktop start.
#include <csignal>
#include <cstring>
#include <iostream>

#include "main/desktop_start.h"

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  for (int i = 0; i < argc; ++i) {
    if (std::strlen(argv[i]) == 5 && std::memcmp(argv[i], "--mcp", 5) == 0) {
      std::cerr << "MCP mode is not available in this build yet" << std::endl;
      return 0;
    }
  }
  return kemrit::app::run_desktop();
}
