#pragma once
// The desktop application's start: builder, hooks, context on its own thread,
// the shell's application and its event loop.

namespace kemrit::app {

// Builds and runs the desktop application; returns only with the process's
// exit status (start-up failures exit with 101 after their message).
int run_desktop();

}  // namespace kemrit::app
