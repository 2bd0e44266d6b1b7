"""Helpers for tests that drive the real desktop application: a private Xvfb
display, the application's process, and a small WebDriver client for
WebKitWebDriver (plain HTTP, standard library only)."""

import json
import os
import re
import shutil
import socket
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

BUILD_DIR = os.environ.get("KEMRIT_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
VELLOX = os.path.join(BUILD_DIR, "vellox")
ARTIFACTS = os.path.join(BUILD_DIR, "e2e-artifacts")

# How long a wait for one of the application's reports may take before the
# test fails: only a broken application gets near it, so it can be generous
# for a loaded 2-core machine.
SIGNAL_TIMEOUT = 180

# Makes the application report its moments ("kemrit: window mapped", "kemrit:
# setup done", "kemrit: page ready", ...) on standard error.
REPORTS_ENV = {"KEMRIT_REPORT_READY": "1"}


class Reports:
    """What the application writes on standard error (or a test peer on its
    output), read line by line by a thread of its own, so that a test waits
    for the report of a moment rather than polling for its effects. Reports
    are the lines that begin with `prefix`, named without it."""

    def __init__(self, stream, prefix="kemrit: "):
        self.prefix = prefix
        self.lines = []
        self.ended = False
        self._stream = stream
        self._changed = threading.Condition(threading.RLock())
        self._reader = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._reader.start()

    def _read(self, stream):
        for raw in iter(stream.readline, b""):
            with self._changed:
                self.lines.append(raw.decode(errors="replace").rstrip("\n"))
                self._changed.notify_all()
        with self._changed:
            self.ended = True
            self._changed.notify_all()

    def close(self):
        """After the process has ended: the rest of its output, then the pipe."""
        self._reader.join(SIGNAL_TIMEOUT)
        self._stream.close()

    def count(self, what):
        with self._changed:
            return self.lines.count(self.prefix + what)

    def wait(self, *whats, count=1, timeout=SIGNAL_TIMEOUT):
        """Waits until the reports `whats` (any of them) have come `count`
        times in all."""
        wanted = {self.prefix + what for what in whats}
        seen = lambda: sum(line in wanted for line in self.lines)  # noqa: E731
        with self._changed:
            self._changed.wait_for(lambda: seen() >= count or self.ended, timeout)
            if seen() >= count:
                return
            why = "the application ended" if self.ended else f"nothing within {timeout} s"
            raise AssertionError(f"no report {whats!r} ({why}); it wrote:\n" + "\n".join(self.lines[-40:]))

    def repeat_until(self, act, *whats, count=1, tries=6, timeout=20):
        """Runs `act(attempt)` until the reports `whats` (any of them) have
        come `count` times in all, waiting up to `timeout` seconds after each
        run: for an action the other side may miss (a click before the page
        has drawn its frame, a move while a drag waits for an answer)."""
        for attempt in range(tries):
            act(attempt)
            try:
                return self.wait(*whats, count=count, timeout=timeout)
            except AssertionError:
                if attempt == tries - 1:
                    raise

    def reported(self, *whats):
        """The reports among `whats`, in the order they came."""
        wanted = {self.prefix + what for what in whats}
        with self._changed:
            return [line[len(self.prefix):] for line in self.lines if line in wanted]

    def wait_starting(self, beginning, count=1, timeout=SIGNAL_TIMEOUT):
        """Waits until `count` reports have begun with `beginning`; all such reports."""
        with self._changed:
            self._changed.wait_for(lambda: len(self.starting(beginning)) >= count or self.ended, timeout)
        found = self.starting(beginning)
        if len(found) < count:
            raise AssertionError(f"no report {beginning!r}...; it wrote:\n" + "\n".join(self.lines[-40:]))
        return found

    def starting(self, beginning):
        """The reports that begin with `beginning`, in the order they came."""
        with self._changed:  # re-entrant: also called under the lock
            return [line[len(self.prefix):] for line in self.lines if line.startswith(self.prefix + beginning)]

    def text(self):
        with self._changed:
            return "\n".join(self.lines)


class Display:
    """An Xvfb server on a display number it picks itself (no race between
    tests running side by side)."""

    def __init__(self, size="1280x1024x24"):
        read_fd, write_fd = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", size, "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        deadline = time.time() + 20
        while not number.endswith(b"\n") and time.time() < deadline:
            chunk = os.read(read_fd, 16)
            if not chunk:
                break
            number += chunk
        os.close(read_fd)
        if not number.strip():
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode().strip()

    def env(self, **extra):
        env = dict(os.environ)
        env["DISPLAY"] = self.name
        env.pop("WAYLAND_DISPLAY", None)
        env.update(extra)
        return env

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def fresh_home():
    return tempfile.mkdtemp(prefix="kemrit-home-")


def data_dir(home):
    return os.path.join(home, "Library", "Application Support", "dev.vellox.desktop")


def visible_windows(display, name="Kemrit"):
    """Ids of the mapped windows whose title matches `name` (a regular
    expression, matched whole and with letter case)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                           env=display.env(), capture_output=True, text=True).stdout.split()
    pattern = re.compile(name)
    kept = []
    for window in found:
        title = subprocess.run(["xdotool", "getwindowname", window], env=display.env(),
                               capture_output=True, text=True).stdout.rstrip("\n")
        if pattern.fullmatch(title):
            kept.append(window)
    return kept


def titled_windows(display, title):
    """Ids of the mapped windows titled exactly `title`. GTK writes a title
    outside Latin-1 only as _NET_WM_NAME, which xdotool's --name does not search."""
    def run(*args):
        return subprocess.run(["xdotool", *args], env=display.env(), capture_output=True, text=True).stdout
    return [window for window in run("search", "--onlyvisible", "--name", "").split()
            if run("getwindowname", window).rstrip("\n") == title]


def file_dialogs_on_working_folder(home):
    """Environment that makes GTK's file dialogs open on the working folder
    instead of the list of recent files, where a typed path is not taken."""
    settings = os.path.join(home, ".config", "glib-2.0", "settings")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "keyfile"), "w") as f:
        f.write("[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n")
    return {"GSETTINGS_BACKEND": "keyfile"}


def answer_folder_picker(display, reports, title, folder, open_picker):
    """Opens the GTK folder picker titled `title` with `open_picker()` and
    answers it as a person would: the typed path and Return, or Escape when
    `folder` is None. Waits on the application's report of the picker's
    mapping; the caller waits on what the page makes of the answer (a picker
    that is answered goes away unreported). The dialogs must open on a folder
    (file_dialogs_on_working_folder). Returns the picker's window."""
    opened = reports.count(f"dialog mapped: {title}") + 1
    open_picker()
    reports.wait(f"dialog mapped: {title}", count=opened)
    window = titled_windows(display, title)[-1]
    env = display.env()
    subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
    keys = [["key", "Escape"]] if folder is None else [["key", "ctrl+l"], ["type", "--delay", "15", folder], ["key", "Return"]]
    for step in keys:
        subprocess.run(["xdotool", *step], env=env, check=True)
    return window


def close_left_open(display, window):
    """Escape to a picker the answer did not close (it would hold every later
    step of the window), after a screenshot of it."""
    screenshot(display, "picker-stayed-open.png")
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "Escape"], env=display.env(),
                   stderr=subprocess.DEVNULL)


class Peer:
    """The drag-and-drop peer (build/kemrit-dnd-peer) with its reports, its
    window on the screen."""

    def __init__(self, display, *args):
        self.proc = subprocess.Popen([os.path.join(BUILD_DIR, "kemrit-dnd-peer"), *args], env=display.env(),
                                     stdout=subprocess.PIPE)
        self.reports = Reports(self.proc.stdout, prefix="peer: ")
        self.reports.wait("mapped")

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)
        self.reports.close()


def until(condition, seconds):
    """Whether `condition` held within `seconds`, for what only the screen (a
    window that no test session controls) or the window manager shows."""
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.1)
    return True


def start_app(display, home, **extra_env):
    """The application on `display` with HOME `home`, its reports (standard
    error) in `proc.reports`."""
    proc = subprocess.Popen([VELLOX], env=display.env(HOME=home, **REPORTS_ENV, **extra_env), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    proc.reports = Reports(proc.stderr)
    return proc


def stop_app(proc):
    if proc.poll() is None:
        proc.terminate()
    try:
        proc.wait(15)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
    proc.reports.close()


def focused_window(display):
    """The X server's input focus: a window id, or "" for none or PointerRoot."""
    return subprocess.run(["xdotool", "getwindowfocus", "-f"], env=display.env(), capture_output=True,
                          text=True).stdout.strip()


def screenshot(display, file_name):
    os.makedirs(ARTIFACTS, exist_ok=True)
    path = os.path.join(ARTIFACTS, file_name)
    subprocess.run(["import", "-window", "root", path], env=display.env(), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class WebDriver:
    """WebKitWebDriver with one session on the real application, whose
    reports (it writes them through the driver's output) are in `reports`."""

    def __init__(self, display, home, extra_env=None, binary=None):
        self.port = free_port()
        env = display.env(HOME=home, KEMRIT_TEST_AUTOMATION="1", **REPORTS_ENV, **(extra_env or {}))
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.reports = Reports(self.driver.stdout)
        self._wait_until_listening()
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": os.path.abspath(binary or VELLOX), "args": []}}}}
        answer = self.request("POST", "/session", caps, timeout=SIGNAL_TIMEOUT)
        self.session = answer["value"]["sessionId"]

    def _wait_until_listening(self):
        # The driver takes connections once it listens on its port: a connect
        # blocks until then (refused only before the socket exists).
        deadline = time.time() + SIGNAL_TIMEOUT
        while True:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=SIGNAL_TIMEOUT):
                    return
            except ConnectionRefusedError:
                if self.driver.poll() is not None or time.time() > deadline:
                    raise RuntimeError("WebKitWebDriver did not start:\n" + self.reports.text())
                time.sleep(0.05)

    def wait_for_page(self, timeout=SIGNAL_TIMEOUT):
        """Waits for the session's window and page (the application's reports),
        then for the page's frame (the workspace rail) with the shell's bridge
        and the workspace's contents, which mount after the frame's first paint."""
        self.reports.wait("window mapped (automation)", timeout=timeout)
        self.reports.wait("page ready (automation)", timeout=timeout)
        self.wait_js("return !!window.__KEMRIT_INTERNALS__ && !!document.querySelector('nav.workspace-rail')"
                     " && !!document.querySelector('.app-root[data-workspace=ready]')",
                     timeout=timeout, message="the page did not draw its frame and workspace")

    def reload(self, timeout=SIGNAL_TIMEOUT):
        """Reloads the page and waits for the new document's frame."""
        loads = self.reports.count("page ready (automation)")
        self.execute("location.reload()")
        self.reports.wait("page ready (automation)", count=loads + 1, timeout=timeout)
        self.wait_for_page(timeout)

    def wait_js(self, script, *args, timeout=SIGNAL_TIMEOUT, message=None):
        """Waits until `script` (a function body reading `arguments`) returns a
        true value, evaluated in the page now and again whenever the document
        changes or a frame is drawn; returns that value."""
        value = self.execute_async(
            "const done = arguments[arguments.length - 1];"
            # An arrow function: `arguments` inside is this script's own.
            "const check = () => {" + script + "\n};"
            """
            let finished = false;
            const settle = () => {
              if (finished) return;
              let value;
              try { value = check(); } catch (e) { value = false; }
              if (!value) return;
              finished = true;
              watch.disconnect();
              done(value);
            };
            const watch = new MutationObserver(settle);
            watch.observe(document, { childList: true, subtree: true, attributes: true, characterData: true });
            const frame = () => { settle(); if (!finished) requestAnimationFrame(frame); };
            frame();""", *args, timeout=timeout)
        if not value:
            raise AssertionError(message or f"never true: {script}")
        return value

    def find(self, css):
        """The WebDriver reference of the first element matching `css`."""
        found = self.session_request("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def click(self, css):
        """A real click (pointer events through the web view) on the element."""
        try:
            self.session_request("POST", f"/element/{self.find(css)}/click", {})
        except WebDriverError as error:
            if "intercepted" not in str(error):
                raise
            # Name what lay on top, or the failure says nothing about why.
            top = self.execute(
                "const e = document.querySelector(arguments[0]); if (!e) return 'gone';"
                "const b = e.getBoundingClientRect();"
                "const t = document.elementFromPoint(b.left + b.width / 2, b.top + b.height / 2);"
                "return JSON.stringify({box: [b.left, b.top, b.width, b.height],"
                " viewport: [innerWidth, innerHeight],"
                " top: t ? t.outerHTML.slice(0, 300) : null})", css)
            raise WebDriverError({"error": "element click intercepted", "css": css, "on top": top}) from None

    def request(self, method, path, body=None, timeout=30):
        data = None if body is None else json.dumps(body).encode()
        req = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                     headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(req, timeout=timeout) as resp:
                return json.loads(resp.read() or b"null")
        except urllib.error.HTTPError as error:
            payload = json.loads(error.read() or b"null")
            raise WebDriverError(payload) from None

    def session_request(self, method, path, body=None, timeout=30):
        return self.request(method, f"/session/{self.session}{path}", body, timeout)["value"]

    def execute(self, script, *args):
        return self.session_request("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args, timeout=30):
        # The session's own script timeout (30 s by default) ends a script
        # first; a longer wait raises it for this call.
        if timeout > 30:
            self.session_request("POST", "/timeouts", {"script": timeout * 1000})
        try:
            return self.session_request("POST", "/execute/async", {"script": script, "args": list(args)},
                                        timeout + 5)
        finally:
            if timeout > 30:
                self.session_request("POST", "/timeouts", {"script": 30000})

    def invoke(self, command, args=None):
        """The page's invoke through the shell: {"ok": answer} or {"error": text}."""
        return self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.__KEMRIT_INTERNALS__.invoke(arguments[0], arguments[1])"
            ".then((value) => done({ ok: value }), (error) => done({ error: String(error) }));",
            command, {} if args is None else args)

    def focus_window(self, display):
        """Gives the window the X input focus, as a window manager would, and
        waits until the page (which must have the keyboard) has heard one key
        (Shift).

        The first key an X client receives from the test keyboard changes the
        keymap it sees, and the global-shortcut library answers a keymap
        change by taking its key grabs away and back: a shortcut pressed in
        that moment would reach the window instead. After this first key the
        grabs stay put."""
        window = visible_windows(display)[-1]
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=display.env(), check=True)
        self.execute("window.__shift = new Promise((heard) => window.addEventListener('keyup',"
                     " (e) => { if (e.key === 'Shift') heard(true); }));")
        subprocess.run(["xdotool", "key", "shift"], env=display.env(), check=True)
        self.execute_async("const done = arguments[arguments.length - 1]; window.__shift.then(done);",
                           timeout=SIGNAL_TIMEOUT)
        return window

    def focus_page(self, display):
        """Gives the page the keyboard focus as a user's click would (then as
        focus_window)."""
        window = visible_windows(display)[-1]
        env = display.env()
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env, check=True)
        subprocess.run(["xdotool", "mousemove", "--window", window, "640", "600", "click", "1"], env=env, check=True)
        self.wait_js("return document.hasFocus()")
        return self.focus_window(display)

    def url(self):
        return self.session_request("GET", "/url")

    # Painting on the CPU (no GPU, see the window's acceleration policy),
    # WebKit takes a screenshot from the page's next paint: a page with
    # nothing to paint would never answer. An invisible pixel changes every
    # frame while the picture is taken.
    _KEEP_PAINTING = """
let pixel = document.getElementById('kemrit-screenshot-pixel');
if (!pixel) {
  pixel = document.createElement('div');
  pixel.id = 'kemrit-screenshot-pixel';
  pixel.style.cssText = 'position: fixed; left: 0; top: 0; width: 1px; height: 1px; pointer-events: none';
  document.documentElement.appendChild(pixel);
}
const run = {};
window.__kemrit_screenshot = run;
let k = 0;
const step = () => {
  if (window.__kemrit_screenshot !== run) return;
  pixel.style.backgroundColor = k++ % 2 ? 'rgba(0, 0, 0, 0)' : 'rgba(0, 0, 1, 0)';
  requestAnimationFrame(step);
};
requestAnimationFrame(step);
"""

    def screenshot_data(self):
        """The window's page as a base64 PNG."""
        self.execute(self._KEEP_PAINTING)
        try:
            return self.session_request("GET", "/screenshot")
        finally:
            self.execute("window.__kemrit_screenshot = null")

    def screenshot(self, file_name):
        import base64
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, file_name)
        with open(path, "wb") as out:
            out.write(base64.b64decode(self.screenshot_data()))
        return path

    def close(self):
        try:
            self.request("DELETE", f"/session/{self.session}", timeout=10)
        except Exception:
            pass
        self.driver.terminate()
        try:
            self.driver.wait(10)
        except subprocess.TimeoutExpired:
            self.driver.kill()
            self.driver.wait()
        self.reports.close()


class WebDriverError(Exception):
    pass


def remove_tree(path):
    shutil.rmtree(path, ignore_errors=True)


class AppTestCase(unittest.TestCase):
    """One display and one application under WebDriver, with its page loaded,
    for all the tests of a class. Subclasses add environment through
    app_env() and clean up after super().tearDownClass()."""

    @classmethod
    def app_env(cls):
        return {}

    @classmethod
    def open_app(cls):
        cls.wd = WebDriver(cls.display, cls.home, cls.app_env())
        cls.wd.wait_for_page()

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.home = fresh_home()
        cls.wd = None
        try:
            cls.open_app()
        except Exception:
            if cls.wd:
                cls.wd.close()
            cls.display.close()
            remove_tree(cls.home)
            raise

    def run(self, result=None):
        # A failed test keeps a picture of the whole screen as it was left,
        # native dialogs included: the traceback alone rarely says why.
        before = (len(result.errors), len(result.failures)) if result else None
        outcome = super().run(result)
        if result and before != (len(result.errors), len(result.failures)):
            try:
                screenshot(self.display, f"failed-{self.id().split('.', 1)[-1]}.png")
            except Exception:
                pass
        return outcome

    @classmethod
    def tearDownClass(cls):
        if cls.wd:
            cls.wd.close()
        cls.display.close()
        remove_tree(cls.home)
