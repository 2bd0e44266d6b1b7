"""The global shortcut on the real application (keybinder on X11, keys sent
with xdotool): the saved preset is registered at start, a press hides the
focused window, the next shows it again and the page receives focus-search."""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import Display, WebDriver, data_dir, fresh_home, remove_tree, visible_windows, wait_for  # noqa: E402


# A folder where shortcut.txt should be: the file cannot be read.
FOLDER = "(a folder)"


class GlobalShortcut(unittest.TestCase):
    def press(self, keys):
        subprocess.run(["xdotool", "key", keys], env=self.display.env(), check=True)

    def run_case(self, saved, keys, registered):
        # A display of its own per case: an application of the case before,
        # still ending, would hold the key grab.
        self.display = Display()
        home = fresh_home()
        if saved is FOLDER:
            os.makedirs(os.path.join(data_dir(home), "shortcut.txt"))
        elif saved is not None:
            os.makedirs(data_dir(home))
            with open(os.path.join(data_dir(home), "shortcut.txt"), "w") as f:
                f.write(saved)
        wd = WebDriver(self.display, home)
        try:
            wd.wait_for_page()
            wd.execute("window.__events = [];"
                       "window.__KEMRIT_INTERNALS__.listen('focus-search', (e) => window.__events.push(e.payload));")
            self.assertTrue(wait_for(lambda: visible_windows(self.display)))
            self.assertTrue(wait_for(lambda: wd.execute("return document.hasFocus()"), timeout=30))

            self.press(keys)
            if not registered:
                time.sleep(1)
                self.assertTrue(visible_windows(self.display))
                self.assertEqual(wd.execute("return window.__events"), [])
                return
            # Visible and focused: the press hides the window. (Should the
            # focus have moved meanwhile, the press brings the window forward
            # and tells the page instead; the next press then hides it.)
            hidden = lambda: not visible_windows(self.display)  # noqa: E731
            told = wd.execute("return window.__events.length")
            self.assertTrue(wait_for(lambda: hidden() or wd.execute("return window.__events.length") > told,
                                     timeout=30), "the press did nothing")
            if not hidden():
                self.press(keys)
                self.assertTrue(wait_for(hidden, timeout=30), "window stayed")
            told = wd.execute("return window.__events.length")
            # Hidden: the press shows it and the page is told to focus its search.
            self.press(keys)
            self.assertTrue(wait_for(lambda: visible_windows(self.display), timeout=30), "window stayed hidden")
            self.assertTrue(wait_for(lambda: wd.execute("return window.__events.length") == told + 1, timeout=30))
            self.assertEqual(wd.execute("return window.__events")[-1], None)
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
        ]
        for saved, keys, registered in cases:
            with self.subTest(saved=saved, keys=keys):
                self.run_case(saved, keys, registered)


if __name__ == "__main__":
    unittest.main()
