"""One desktop instance per data folder: starting the application again with
the same HOME brings the running window forward (the way back to a hidden
window when no global shortcut works) and ends before its setup step; another
HOME starts an application of its own. Also the starts a user meets around it:
two at once on a new folder, after a killed instance, with a stray entry at the
socket's name, and with a setup step that fails."""

import json
import os
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import (REPORTS_ENV, SIGNAL_TIMEOUT, VELLOX, AppTestCase, Display, Peer, data_dir,  # noqa: E402
                             focused_window, fresh_home, remove_tree, screenshot, start_app, stop_app, until,
                             visible_windows)


def second_start(display, home):
    """`vellox` started again with `home`, to its end: (status, its reports)."""
    done = subprocess.run([VELLOX], env=display.env(HOME=home, **REPORTS_ENV), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=SIGNAL_TIMEOUT)
    stderr = done.stderr.decode(errors="replace")
    return done.returncode, [line for line in stderr.splitlines() if line.startswith("kemrit: ")], stderr


def save_shortcut_off(home):
    """Saved preset "off": no global shortcut brings the window back."""
    os.makedirs(data_dir(home))
    with open(os.path.join(data_dir(home), "shortcut.txt"), "w") as f:
        f.write("off")


def new_home_without_shortcut():
    home = fresh_home()
    save_shortcut_off(home)
    return home


class HiddenWindowComesBack(AppTestCase):
    @classmethod
    def open_app(cls):
        save_shortcut_off(cls.home)
        super().open_app()
        cls.wd.execute("window.__events = [];"
                       "window.__KEMRIT_INTERNALS__.listen('focus-search', (e) => window.__events.push(e.payload));")

    def keys(self, *keys):
        subprocess.run(["xdotool", "key", *keys], env=self.display.env(), check=True)

    def hide_through_the_menu(self):
        """Kemrit > 隐藏Kemrit from the keyboard (the second item from the end:
        the greyed ones between are skipped)."""
        reports = self.wd.reports
        unmapped = reports.count("window unmapped (automation)")
        self.wd.focus_window(self.display)
        menus = reports.count("menu mapped")
        self.keys("F10")
        reports.wait("menu mapped", count=menus + 1)
        self.keys("Up", "Up")
        screenshot(self.display, "second-start-menu.png")
        self.keys("Return")
        reports.wait("window unmapped (automation)", count=unmapped + 1)

    def comes_back(self, window, picture, hidden=True):
        """A second start brings `window` back, mapped and focused; the
        second process ends with 0 before anything of its own."""
        reports = self.wd.reports
        shown = reports.count("second start: window shown")
        mapped = reports.count("window mapped (automation)")
        status, its_reports, stderr = second_start(self.display, self.home)
        self.assertEqual(status, 0, stderr)
        # No setup step, no window, no page, no shortcut of its own.
        self.assertEqual(its_reports, [], stderr)
        self.assertNotIn("全局快捷键", stderr)
        reports.wait("second start: window shown", count=shown + 1)
        if hidden:
            reports.wait("window mapped (automation)", count=mapped + 1)
        self.assertEqual(visible_windows(self.display), [window])
        # The X server had given the window the focus before the answer came.
        self.assertEqual(focused_window(self.display), window)
        self.wd.wait_js("return document.hasFocus()", message="the page has no focus")
        # The page is not told to focus its search: that is the shortcut's.
        self.assertEqual(self.wd.execute("return window.__events"), [])
        screenshot(self.display, picture)

    def test_window_hidden_through_the_menu_or_the_command_comes_back(self):
        window = visible_windows(self.display)[-1]
        self.hide_through_the_menu()
        self.assertEqual(visible_windows(self.display), [])
        screenshot(self.display, "second-start-hidden.png")
        self.comes_back(window, "second-start-shown.png")

        # Hidden by the page's command: a peer that sends anything but the
        # one request, or nothing, changes nothing.
        unmapped = self.wd.reports.count("window unmapped (automation)")
        self.assertEqual(self.wd.invoke("hide_main_window"), {"ok": None})
        self.wd.reports.wait("window unmapped (automation)", count=unmapped + 1)
        for request in (b"hello\n", b"show\nshow\n", b"show"[:3], b""):
            with self.subTest(request=request):
                refused = self.wd.reports.count("second start refused")
                with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as peer:
                    peer.settimeout(SIGNAL_TIMEOUT)
                    peer.connect(os.path.join(data_dir(self.home), "instance.sock"))
                    peer.sendall(request)
                    peer.shutdown(socket.SHUT_WR)
                    try:
                        answer = peer.recv(16)
                    except ConnectionResetError:  # closed with part of the text unread
                        answer = b""
                    self.assertEqual(answer, b"")
                self.wd.reports.wait("second start refused", count=refused + 1)
        self.assertEqual(visible_windows(self.display), [])
        self.comes_back(window, "second-start-shown-after-command.png")

    def test_window_behind_another_program_comes_to_the_front(self):
        window = visible_windows(self.display)[-1]
        peer = Peer(self.display, "target", "40", "900")
        try:
            other = visible_windows(self.display, "kemrit-dnd-target")[-1]
            subprocess.run(["xdotool", "windowfocus", "--sync", other], env=self.display.env(), check=True)
            self.assertEqual(focused_window(self.display), other)
            self.comes_back(window, "second-start-front.png", hidden=False)
        finally:
            peer.close()

    def test_mcp_mode_and_another_home_start_on_their_own(self):
        # The MCP mode takes no part: it answers beside the running window.
        request = json.dumps({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {}}) + "\n"
        mcp = subprocess.run([VELLOX, "--mcp"], env=dict(os.environ, HOME=self.home), input=request.encode(),
                             capture_output=True, timeout=SIGNAL_TIMEOUT)
        self.assertEqual(mcp.returncode, 0, mcp.stderr)
        self.assertEqual(json.loads(mcp.stdout.splitlines()[0])["id"], 1)

        other_home = new_home_without_shortcut()
        other = start_app(self.display, other_home)
        try:
            other.reports.wait("setup done")
            other.reports.wait("window mapped")
            self.assertEqual(len(visible_windows(self.display)), 2)
            self.assertIsNone(other.poll())
        finally:
            stop_app(other)
            remove_tree(other_home)


class UnderAWindowManager(unittest.TestCase):
    """Metacity, like the desktops' window managers, lets a window take the
    focus only with the time of a user's action later than the last one in
    the focused window: the second start's window must carry such a time."""

    def setUp(self):
        self.display = Display()
        self.wm = subprocess.Popen(["metacity", "--replace", "--sm-disable"], env=self.display.env(),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.home = new_home_without_shortcut()

    def tearDown(self):
        self.wm.terminate()
        self.wm.wait(15)
        self.display.close()
        remove_tree(self.home)

    def xdotool(self, *args):
        return subprocess.run(["xdotool", *args], env=self.display.env(), check=True, capture_output=True,
                              text=True).stdout.strip()

    def brightness(self, window):
        """The mean brightness of what the screen shows in `window`'s place, 0 to 1."""
        mean = subprocess.run(["import", "-window", window, "-colorspace", "gray", "-format", "%[fx:mean]", "info:"],
                              env=self.display.env(), capture_output=True, text=True).stdout
        return float(mean or 0)

    def wm_manages_the_screen(self):
        root = subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self.display.env(),
                              capture_output=True, text=True).stdout
        return "window id" in root

    def test_hidden_window_takes_the_focus_from_the_program_used_since(self):
        self.assertTrue(until(self.wm_manages_the_screen, SIGNAL_TIMEOUT), "metacity did not start")
        app = start_app(self.display, self.home)
        peer = None
        try:
            app.reports.wait("setup done")
            app.reports.wait("window mapped")
            window = visible_windows(self.display)[-1]
            self.xdotool("windowactivate", "--sync", window)
            menus = app.reports.count("menu mapped")
            self.xdotool("key", "F10")
            app.reports.wait("menu mapped", count=menus + 1)
            self.xdotool("key", "Up", "Up", "Return")
            app.reports.wait("window unmapped")

            # The user works in another program: a click there is the latest action.
            peer = Peer(self.display, "target", "300", "300")
            other = visible_windows(self.display, "kemrit-dnd-target")[-1]
            self.xdotool("mousemove", "--window", other, "20", "20", "click", "1")
            self.xdotool("windowactivate", "--sync", other)

            focused = app.reports.count("window focused")
            status, its_reports, stderr = second_start(self.display, self.home)
            self.assertEqual((status, its_reports), (0, []), stderr)
            app.reports.wait("window focused", count=focused + 1)
            self.assertEqual(self.xdotool("getactivewindow"), window)
            # The picture once the window has been drawn again (the page is
            # mostly white; the screen behind it black).
            self.assertTrue(until(lambda: self.brightness(window) > 0.5, SIGNAL_TIMEOUT), "the window stayed dark")
            screenshot(self.display, "second-start-window-manager.png")
        finally:
            if peer:
                peer.close()
            stop_app(app)


class StartsAroundTheClaim(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = Display()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()

    def test_two_starts_at_once_on_a_new_folder_make_one_application(self):
        for round_ in range(2):
            with self.subTest(round=round_):
                home = fresh_home()  # no data folder yet
                starts = [start_app(self.display, home) for _ in range(2)]
                try:
                    # The one that waited ends once the other's setup is done
                    # and its window shown.
                    deadline = time.time() + SIGNAL_TIMEOUT
                    while not any(proc.poll() is not None for proc in starts) and time.time() < deadline:
                        time.sleep(0.1)
                    ended = next((proc for proc in starts if proc.poll() is not None), None)
                    self.assertIsNotNone(ended, "neither start ended")
                    running = starts[1 - starts.index(ended)]
                    self.assertEqual(ended.returncode, 0, ended.reports.text())
                    running.reports.wait("second start: window shown")
                    self.assertIsNone(running.poll())
                    self.assertEqual(ended.reports.reported("setup done"), [])
                    self.assertEqual(running.reports.reported("setup done"), ["setup done"])
                    self.assertEqual(len(visible_windows(self.display)), 1)
                finally:
                    for proc in starts:
                        stop_app(proc)
                    remove_tree(home)

    def test_a_killed_instance_does_not_hold_the_next_start(self):
        home = new_home_without_shortcut()
        first = start_app(self.display, home)
        try:
            first.reports.wait("setup done")
            first.kill()
            first.wait()
            # Its socket stays behind; the next start replaces it.
            self.assertTrue(os.path.exists(os.path.join(data_dir(home), "instance.sock")))
            after = start_app(self.display, home)
            try:
                after.reports.wait("setup done")
                after.reports.wait("window mapped")
                self.assertIsNone(after.poll())
                status, its_reports, stderr = second_start(self.display, home)
                self.assertEqual((status, its_reports), (0, []), stderr)
                after.reports.wait("second start: window shown")
            finally:
                stop_app(after)
        finally:
            stop_app(first)
            remove_tree(home)

    def test_a_failing_setup_fails_every_start_that_waited_for_it(self):
        home = fresh_home()
        os.makedirs(data_dir(home))
        with open(os.path.join(data_dir(home), "icons.sqlite"), "wb") as f:
            f.write(b"this is not a database" * 200)
        starts = [start_app(self.display, home) for _ in range(2)]
        try:
            for proc in starts:
                self.assertEqual(proc.wait(SIGNAL_TIMEOUT), 101, proc.reports.text())
                proc.reports.close()
                self.assertIn("Failed to setup app: ", proc.reports.text())
        finally:
            for proc in starts:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
            remove_tree(home)


def make_stale_socket(path):
    """A socket bound by a process that has gone: nothing listens on it."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as bound:
        bound.bind(path)


class StrayEntriesAtTheSocketsName(unittest.TestCase):
    """Whatever stands at instance.sock when the first start takes the folder
    is removed (a link itself, never what it points to), so a second start
    still shows the first window; a folder that holds anything stays as it
    is, and the start says so and runs on its own."""

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.home = new_home_without_shortcut()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()
        remove_tree(cls.home)

    def make_stray(self, kind, stray, target_file, target_folder):
        if kind == "regular file":
            with open(stray, "w") as f:
                f.write("x")
        elif kind == "empty folder":
            os.mkdir(stray)
        elif kind == "link to a file":
            os.symlink(target_file, stray)
        elif kind == "dangling link":
            os.symlink(os.path.join(self.home, "missing"), stray)
        elif kind == "link to a folder":
            os.symlink(target_folder, stray)
        elif kind == "named pipe":
            os.mkfifo(stray)
        elif kind == "stale socket":
            make_stale_socket(stray)
        elif kind == "folder that holds a file":
            os.mkdir(stray)
            with open(os.path.join(stray, "keep.txt"), "w") as f:
                f.write("the user's")

    def test_a_second_start_shows_the_first_window_unless_a_full_folder_is_there(self):
        stray = os.path.join(data_dir(self.home), "instance.sock")
        target_file = os.path.join(self.home, "target.txt")
        target_folder = os.path.join(self.home, "target-folder")
        os.makedirs(target_folder)
        for path in (target_file, os.path.join(target_folder, "inside.txt")):
            with open(path, "w") as f:
                f.write("the user's")
        kinds = ("regular file", "empty folder", "link to a file", "dangling link", "link to a folder", "named pipe",
                 "stale socket", "folder that holds a file")
        for kind in kinds:
            with self.subTest(kind=kind):
                if os.path.lexists(stray):  # the socket the row before left
                    os.unlink(stray)
                self.make_stray(kind, stray, target_file, target_folder)
                first = start_app(self.display, self.home)
                try:
                    first.reports.wait("setup done")
                    first.reports.wait("window mapped")
                    # What the links pointed to is never touched.
                    for path in (target_file, os.path.join(target_folder, "inside.txt")):
                        with open(path) as f:
                            self.assertEqual(f.read(), "the user's")
                    self.assertFalse(os.path.lexists(os.path.join(self.home, "missing")))
                    if kind == "folder that holds a file":
                        with open(os.path.join(stray, "keep.txt")) as f:
                            self.assertEqual(f.read(), "the user's")
                        self.assertEqual(os.listdir(stray), ["keep.txt"])
                        said = [line for line in first.reports.text().splitlines() if "single instance" in line]
                        self.assertEqual(said, [f"Kemrit starts without a single instance: {stray} cannot be removed "
                                                "(Directory not empty (os error 39)); a later start opens a second "
                                                "window"], first.reports.text())
                        continue
                    self.assertNotIn("single instance", first.reports.text())
                    status, its_reports, stderr = second_start(self.display, self.home)
                    self.assertEqual((status, its_reports), (0, []), stderr)
                    first.reports.wait("second start: window shown")
                    self.assertEqual(len(visible_windows(self.display)), 1)
                finally:
                    stop_app(first)
        # The folder that holds a file is still there once the application is gone.
        self.assertEqual(os.listdir(stray), ["keep.txt"])


if __name__ == "__main__":
    unittest.main()
