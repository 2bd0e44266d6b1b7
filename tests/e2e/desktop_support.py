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
import time
import unittest
import urllib.error
import urllib.request

BUILD_DIR = os.environ.get("KEMRIT_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))
VELLOX = os.path.join(BUILD_DIR, "vellox")
ARTIFACTS = os.path.join(BUILD_DIR, "e2e-artifacts")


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


def wait_for(predicate, timeout=20, step=0.1):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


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
    return [window for window in run("search", "--onlyvisible", "--name", ".*").split()
            if run("getwindowname", window).rstrip("\n") == title]


def answer_folder_picker(display, title, folder, timeout=30):
    """Answers the GTK folder picker titled `title` as a person would: the home
    folder (out of "Recent", where a typed path leads nowhere), then the typed
    path and Return; None cancels it. True once the picker has closed. The
    folder should hold no subfolder, which the path entry would complete into."""
    windows = wait_for(lambda: titled_windows(display, title), timeout=timeout)
    if not windows:
        return False
    env = display.env()
    subprocess.run(["xdotool", "windowfocus", "--sync", windows[-1]], env=env, check=True)
    if folder is None:
        subprocess.run(["xdotool", "key", "Escape"], env=env, check=True)
    else:
        for step in (["key", "alt+Home"], ["key", "ctrl+l"], ["type", "--delay", "15", folder], ["key", "Return"]):
            subprocess.run(["xdotool", *step], env=env, check=True)
            time.sleep(0.3)
    return wait_for(lambda: not titled_windows(display, title), timeout=timeout)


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
    """WebKitWebDriver with one session on the real application."""

    def __init__(self, display, home, extra_env=None, binary=None):
        self.port = free_port()
        env = display.env(HOME=home, KEMRIT_TEST_AUTOMATION="1", **(extra_env or {}))
        self.log = tempfile.TemporaryFile()
        self.driver = subprocess.Popen(["WebKitWebDriver", f"--port={self.port}"], env=env,
                                       stdout=self.log, stderr=subprocess.STDOUT)
        wait_for(lambda: self._ready(), timeout=15)
        caps = {"capabilities": {"alwaysMatch": {
            "webkitgtk:browserOptions": {"binary": os.path.abspath(binary or VELLOX), "args": []}}}}
        answer = self.request("POST", "/session", caps, timeout=60)
        self.session = answer["value"]["sessionId"]

    def wait_for_page(self, timeout=30):
        """Waits until the application's page has loaded with the shell's bridge
        and drawn its frame (the workspace rail)."""
        if not wait_for(lambda: self.execute(
                "return document.readyState === 'complete' && !!window.__KEMRIT_INTERNALS__"
                " && !!document.querySelector('nav.workspace-rail')"), timeout=timeout):
            raise RuntimeError("the page did not load")

    def reload(self, timeout=30):
        """Reloads the page and waits for the new document's frame."""
        self.execute("window.__kemrit_before_reload = true; location.reload()")
        if not wait_for(lambda: self._fresh_page(), timeout=timeout):
            raise RuntimeError("the page did not load again")
        self.wait_for_page(timeout)

    def _fresh_page(self):
        try:
            return self.execute("return !window.__kemrit_before_reload && document.readyState === 'complete'")
        except WebDriverError:
            return False

    def find(self, css):
        """The WebDriver reference of the first element matching `css`."""
        found = self.session_request("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))

    def click(self, css):
        """A real click (pointer events through the web view) on the element."""
        self.session_request("POST", f"/element/{self.find(css)}/click", {})

    def _ready(self):
        try:
            self.request("GET", "/status", timeout=2)
            return True
        except Exception:
            return False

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
        return self.session_request("POST", "/execute/async", {"script": script, "args": list(args)}, timeout)

    def invoke(self, command, args=None):
        """The page's invoke through the shell: {"ok": answer} or {"error": text}."""
        return self.execute_async(
            "const done = arguments[arguments.length - 1];"
            "window.__KEMRIT_INTERNALS__.invoke(arguments[0], arguments[1])"
            ".then((value) => done({ ok: value }), (error) => done({ error: String(error) }));",
            command, {} if args is None else args)

    def url(self):
        return self.session_request("GET", "/url")

    def screenshot(self, file_name):
        import base64
        os.makedirs(ARTIFACTS, exist_ok=True)
        path = os.path.join(ARTIFACTS, file_name)
        with open(path, "wb") as out:
            out.write(base64.b64decode(self.session_request("GET", "/screenshot")))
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
        self.log.close()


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

    @classmethod
    def tearDownClass(cls):
        if cls.wd:
            cls.wd.close()
        cls.display.close()
        remove_tree(cls.home)
