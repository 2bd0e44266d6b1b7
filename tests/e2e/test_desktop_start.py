"""The real executable's start: mode choice, start without a display, first
start on an empty home folder, and a start that the setup step stops."""

import json
import os
import sqlite3
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import (SIGNAL_TIMEOUT, VELLOX, Display, data_dir, fresh_home, remove_tree,  # noqa: E402
                             start_app, stop_app, visible_windows)


def headless_env(home):
    env = dict(os.environ)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    env["HOME"] = home
    return env



class ModeChoice(unittest.TestCase):
    """Without a display the desktop start fails with status 101, while the
    MCP mode answers on standard input and ends with 0 when it closes."""

    CASES = [
        (["vellox", "--mcp"], "mcp"),
        (["--mcp"], "mcp"),                      # the program's own name
        (["vellox", "a", "--mcp", "--bad"], "mcp"),
        (["vellox"], "desktop"),
        (["vellox", "--mcpx"], "desktop"),
        (["vellox", "--MCP"], "desktop"),
        (["vellox", "-mcp"], "desktop"),
        (["vellox", " --mcp"], "desktop"),
        (["vellox", b"\xff--mcp"], "desktop"),   # not UTF-8
    ]

    def test_mode_choice_table(self):
        home = fresh_home()
        try:
            for argv, mode in self.CASES:
                with self.subTest(argv=argv):
                    result = subprocess.run(argv, executable=VELLOX, env=headless_env(home),
                                            stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                    stderr = result.stderr.decode(errors="replace")
                    if mode == "mcp":
                        self.assertEqual(result.returncode, 0, stderr)
                        self.assertNotIn("Error starting Vellox", stderr)
                    else:
                        self.assertEqual(result.returncode, 101, stderr)
                        self.assertTrue(stderr.startswith("Error starting Vellox: "), stderr)
            # Without a display nothing of the setup step ran.
            self.assertFalse(os.path.exists(data_dir(home)))
        finally:
            remove_tree(home)


class DesktopStart(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def start(self, home):
        """The application on this display, with its reports."""
        return start_app(self.display, home)

    def stop(self, proc):
        stop_app(proc)

    def test_first_start_creates_the_folder_and_the_database_with_the_six_sets(self):
        home = fresh_home()
        proc = self.start(home)
        try:
            proc.reports.wait("window mapped")
            proc.reports.wait("setup done")
            self.assertTrue(visible_windows(self.display), "no visible window")
            folder = data_dir(home)
            database = os.path.join(folder, "icons.sqlite")
            self.assertTrue(os.path.isdir(folder))
            self.assertTrue(os.path.isfile(database))
            self.assertFalse(os.path.exists(os.path.join(folder, "shortcut.txt")))
            with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as db:
                self.assertEqual(db.execute("PRAGMA user_version").fetchone()[0], 9)
                prefixes = [row[0] for row in db.execute("SELECT prefix FROM libraries ORDER BY prefix")]
            self.assertEqual(prefixes, ["eva", "ic", "lucide", "mingcute", "tabler", "uil"])
            self.assertIsNone(proc.poll())
        finally:
            self.stop(proc)
            remove_tree(home)

    def test_first_start_beside_an_mcp_server_on_the_same_new_file(self):
        # Both bring the new file to the current schema at the same moment;
        # neither may fail for what the other has done.
        for round_ in range(3):
            with self.subTest(round=round_):
                home = fresh_home()
                os.makedirs(data_dir(home))
                database = os.path.join(data_dir(home), "icons.sqlite")
                mcp = subprocess.Popen([VELLOX, "--mcp"], env=dict(os.environ, KEMRIT_DB_PATH=database),
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                proc = self.start(home)
                try:
                    requests = [{"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {}},
                                {"jsonrpc": "2.0", "id": 2, "method": "tools/call",
                                 "params": {"name": "list_libraries", "arguments": {}}}]
                    out, err = mcp.communicate("".join(json.dumps(r) + "\n" for r in requests).encode(),
                                               timeout=SIGNAL_TIMEOUT)
                    replies = [json.loads(line) for line in out.splitlines()]
                    self.assertEqual([r.get("id") for r in replies], [1, 2], err)
                    self.assertNotIn("isError", replies[1]["result"], replies[1])
                    self.assertEqual(mcp.returncode, 0)
                    proc.reports.wait("setup done")
                    self.assertIsNone(proc.poll())
                    with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as db:
                        self.assertEqual(db.execute("PRAGMA user_version").fetchone()[0], 9)
                        self.assertEqual(db.execute("SELECT COUNT(*) FROM libraries").fetchone()[0], 6)
                finally:
                    self.stop(proc)
                    remove_tree(home)

    def test_garbage_database_stops_the_start(self):
        home = fresh_home()
        try:
            os.makedirs(data_dir(home))
            with open(os.path.join(data_dir(home), "icons.sqlite"), "wb") as f:
                f.write(b"this is not a database" * 200)
            result = subprocess.run([VELLOX], env=self.display.env(HOME=home), stdin=subprocess.DEVNULL,
                                    capture_output=True, timeout=60)
            stderr = result.stderr.decode(errors="replace")
            self.assertNotEqual(result.returncode, 0)
            self.assertIn("Failed to setup app: error encountered during setup hook: ", stderr)
            self.assertIn("not a database", stderr)
        finally:
            remove_tree(home)

    def test_close_window_and_quit_end_the_process(self):
        # The menu's keys: Ctrl+W is Close Window, Ctrl+Q is Quit.
        for keys in ("ctrl+w", "ctrl+q"):
            with self.subTest(keys=keys):
                home = fresh_home()
                proc = self.start(home)
                try:
                    # The keys work once the window is there and the setup
                    # step has installed the menu.
                    proc.reports.wait("window mapped")
                    proc.reports.wait("setup done")
                    windows = visible_windows(self.display)
                    self.assertTrue(windows, "no visible window")
                    env = self.display.env()
                    subprocess.run(["xdotool", "windowfocus", "--sync", windows[-1]], env=env, check=True)
                    subprocess.run(["xdotool", "key", keys], env=env, check=True)
                    self.assertEqual(proc.wait(SIGNAL_TIMEOUT), 0, proc.reports.text())
                finally:
                    self.stop(proc)
                    remove_tree(home)


if __name__ == "__main__":
    unittest.main()
