#pragma once
// Moments of the application that the start-up benchmark and the desktop
// tests wait for instead of polling for their effects. Written on standard
// error as "kemrit: <what>" only when KEMRIT_REPORT_READY is 1; the web view
// of a WebDriver session adds " (automation)" to its own. The reports:
//   window mapped, window unmapped   a web-view window
//   window focused                   a web-view window took the keyboard focus
//   page ready                       the page of the application's origin loaded
//   setup done                       the setup step ended well
//   shortcut pressed                 a registered global shortcut fired
//   shortcut: window shown|hidden    and was handled
//   keymap changed                   (the shortcut library then grabs its keys anew)
//   dialog mapped: <title>, dialog unmapped: <title>
//   menu mapped, menu unmapped       a menu of the menu bar popped up or down
//   window drag started, window moved
//   file drag started                the drag of a file out of the window
//   navigation refused               a navigation away from the origin
//   second start: window shown       a later start on the same data folder
//                                    brought the window forward (then it ends)
//   second start refused             a connection to the claim's socket that
//                                    was not that request (or came too late)
#include <gtk/gtk.h>

#include <string_view>

namespace kemrit::shell {

bool reports_requested();
void report(std::string_view what, bool automation_view = false);

// Reports the mapping of every dialog and menu of the process.
void report_dialogs_and_menus();

}  // namespace kemrit::shell
