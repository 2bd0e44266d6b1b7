"""The global shortcut on the real application (keybinder on X11, keys sent
with xdotool): the saved preset is registered at start, a press hides the
focused window, the next shows it again and the page receives focus-search."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import (SIGNAL_TIMEOUT, Display, WebDriver, data_dir, fresh_home,  # noqa: E402
                             remove_tree, visible_windows)


# A folder where shortcut.txt should be: the file cannot be read.
FOLDER = "(a folder)"
# A named pipe that nothing writes to: never read, and the start goes on.
PIPE = "(a named pipe)"


class GlobalShortcut(unittest.TestCase):
    def press(self, keys):
        subprocess.run(["xdotool", "key", keys], env=self.display.env(), check=True)

    def focus_search_after(self, wd, count):
        """Waits (on the page's own listener) until focus-search has come more
        than `count` times; the payloads so far."""
        return wd.execute_async("""
            const [count, done] = arguments;
            if (window.__events.length > count) return done(window.__events);
            window.__waiting = () => { if (window.__events.length > count) done(window.__events); };""",
                                count, timeout=SIGNAL_TIMEOUT)

    def run_case(self, saved, keys, registered):
        # A display of its own per case: an application of the case before,
        # still ending, would hold the key grab.
        self.display = Display()
        home = fresh_home()
        if saved is FOLDER:
            os.makedirs(os.path.join(data_dir(home), "shortcut.txt"))
        elif saved is PIPE:
            os.makedirs(data_dir(home))
            os.mkfifo(os.path.join(data_dir(home), "shortcut.txt"))
        elif saved is not None:
            os.makedirs(data_dir(home))
            with open(os.path.join(data_dir(home), "shortcut.txt"), "w") as f:
                f.write(saved)
        wd = WebDriver(self.display, home)
        try:
            wd.wait_for_page()
            wd.execute("window.__events = []; window.__waiting = () => {};"
                       "window.__KEMRIT_INTERNALS__.listen('focus-search',"
                       " (e) => { window.__events.push(e.payload); window.__waiting(); });")
            wd.focus_page(self.display)
            wd.execute("window.__keyups = 0; window.addEventListener('keyup', () => { window.__keyups += 1; });")
            reports = wd.reports
            outcomes = ("shortcut: window shown", "shortcut: window hidden")

            def press():
                before = len(reports.reported(*outcomes))
                self.press(keys)
                reports.wait(*outcomes, count=before + 1)
                return reports.reported(*outcomes)[-1]

            if not registered:
                # No grab: the keys reach the focused page like any others.
                self.press(keys)
                self.assertTrue(wd.execute_async("""
                    const done = arguments[arguments.length - 1];
                    if (window.__keyups > 0) return done(true);
                    window.addEventListener('keyup', () => done(true), { once: true });""", timeout=SIGNAL_TIMEOUT))
                self.assertEqual(reports.reported(*outcomes), [])
                self.assertEqual(wd.execute("return window.__events"), [])
                return

            # Visible and focused: the press hides the window.
            self.assertEqual(press(), "shortcut: window hidden")
            reports.wait("window unmapped (automation)")
            self.assertFalse(visible_windows(self.display))
            told = len(wd.execute("return window.__events"))

            # Hidden: the press shows it and the page is told to focus its search.
            self.assertEqual(press(), "shortcut: window shown")
            reports.wait("window mapped (automation)", count=2)
            self.assertTrue(visible_windows(self.display))
            self.assertEqual(self.focus_search_after(wd, told)[told:], [None])
        finally:
            wd.close()
            self.display.close()
            remove_tree(home)

    def test_presets(self):
        cases = [
            (None, "alt+space", True),                # first start: the default
            ("  cmd+shift+i\n", "super+shift+i", True),  # Shift combinations fire too
            ("alt+i", "alt+i", True),
            ("off", "alt+space", False),
            ("ALT+I", "alt+space", True),            # not a preset: the default
            (FOLDER, "alt+space", True),             # unreadable: the default, and the start goes on
            (PIPE, "alt+space", True),               # no regular file: the same
        ]
        for saved, keys, registered in cases:
            with self.subTest(saved=saved, keys=keys):
                self.run_case(saved, keys, registered)


if __name__ == "__main__":
    unittest.main()
