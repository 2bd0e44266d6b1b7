"""Page-level helpers for tests of the real application's page: the app under
WebDriver with a fresh HOME and a chosen language, the rail, the toast and the
banner, restarts with the same HOME, and named screenshots kept in
build/e2e-artifacts/page/. A page test is one file that subclasses PageTestCase."""

import base64
import json
import os
import struct
import subprocess
import tempfile

from desktop_support import ARTIFACTS, BUILD_DIR, SIGNAL_TIMEOUT, AppTestCase, data_dir, visible_windows

PAGE_ARTIFACTS = os.path.join(ARTIFACTS, "page")
DRIVER = os.path.join(BUILD_DIR, "kemrit-driver")
DND_PEER = os.path.join(BUILD_DIR, "kemrit-dnd-peer")
CLIPBOARD_PEER = os.path.join(BUILD_DIR, "kemrit-clipboard-peer")

# The locale the application is started in. WebKit reports the language of
# the process locale; this machine has no Chinese locale installed, so it
# reports "en-US" for every LANG and a Chinese page needs the stored "zh".
LOCALES = {"zh": "zh_CN.UTF-8", "en": "en_US.UTF-8"}


def language_env(language):
    return {"LANG": LOCALES[language], "LC_ALL": "", "LC_MESSAGES": "", "LANGUAGE": ""}


def js(value):
    return json.dumps(value, ensure_ascii=False)


def png_size(data, at=0):
    assert data[at:at + 8] == b"\x89PNG\r\n\x1a\n", data[at:at + 8]
    assert data[at + 12:at + 16] == b"IHDR"
    return struct.unpack(">II", data[at + 16:at + 24])


class PageTestCase(AppTestCase):
    """One display, one fresh HOME and the application under WebDriver for all
    the tests of a class. `language` picks the system language; `extra_env()`
    adds environment."""

    language = "zh"

    @classmethod
    def extra_env(cls):
        return {}

    @classmethod
    def app_env(cls):
        return {**language_env(cls.language), **cls.extra_env()}

    @classmethod
    def open_app(cls):
        super().open_app()
        if cls.language == "zh" and cls.wd.execute("return localStorage.getItem('kemrit.lang') === null"
                                                   " && navigator.language.toLowerCase().startsWith('zh') === false"):
            # As the settings dialog would store it.
            cls.wd.execute("localStorage.setItem('kemrit.lang', 'zh')")
            cls.wd.reload()

    @classmethod
    def restart(cls):
        """Quits the application and starts it again with the same HOME."""
        # Closing waits for the application to end (its output ends with it),
        # so its window is gone before the new one starts.
        cls.wd.close()
        cls.wd = None
        assert not visible_windows(cls.display), "the old window outlived its application"
        cls.open_app()

    def reload(self):
        self.wd.reload()

    def set_theme(self, theme):
        """The stored theme ("light", "dark"), shown after a reload; the test
        removes the key again when it is done."""
        self.js("localStorage.setItem('kemrit-theme', arguments[0])", theme)
        self.reload()
        self.wait_js("return document.documentElement.dataset.theme === arguments[0]", theme)

    # --- reading the page -------------------------------------------------

    def js(self, script, *args):
        return self.wd.execute(script, *args)

    def wait_js(self, script, *args, timeout=SIGNAL_TIMEOUT, message=None):
        """Waits until the script returns a true value (checked whenever the
        page changes); returns that value."""
        return self.wd.wait_js(script, *args, timeout=timeout, message=message)

    def labelled(self, label):
        return f"[aria-label={js(label)}]"

    def exists(self, css):
        return self.js("return !!document.querySelector(arguments[0])", css)

    def text_of(self, css):
        return self.js("const e = document.querySelector(arguments[0]); return e ? e.textContent : null", css)

    def toast(self):
        return self.text_of("[role=status].toast")

    def banner(self):
        return self.text_of("[role=alert] .error-text")

    def wait_toast(self, text, timeout=SIGNAL_TIMEOUT):
        self.wait_js("const e = document.querySelector('[role=status].toast');"
                     "return !!e && e.textContent.includes(arguments[0])", text, timeout=timeout,
                     message=f"no toast {text!r} (toast: {self.toast()!r}, banner: {self.banner()!r})")

    def wait_banner(self, text, timeout=SIGNAL_TIMEOUT):
        self.wait_js("const e = document.querySelector('[role=alert] .error-text');"
                     "return !!e && e.textContent === arguments[0]", text, timeout=timeout,
                     message=f"no banner {text!r} (banner: {self.banner()!r}, toast: {self.toast()!r})")

    def rail_labels(self):
        return self.js("return [...document.querySelectorAll('nav.workspace-rail button')]"
                       ".map((b) => b.getAttribute('aria-label'))")

    def rail_button(self, label):
        """CSS of the rail entry whose label begins with `label` (a badge adds
        a count to it)."""
        return f"nav.workspace-rail button[aria-label^={js(label)}]"

    def rail_enabled(self, label):
        return self.js("const b = document.querySelector(arguments[0]); return !!b && !b.disabled",
                       self.rail_button(label))

    def pressed_rail(self):
        return self.js("return [...document.querySelectorAll('nav.workspace-rail button[aria-pressed=true]')]"
                       ".map((b) => b.getAttribute('aria-label'))")

    # --- acting on the page ----------------------------------------------

    def click(self, css):
        self.wd.click(css)

    def click_label(self, label):
        self.wd.click(self.labelled(label))

    def click_rail(self, label):
        self.wd.click(self.rail_button(label))

    def click_text(self, scope, text):
        """Clicks (through WebDriver) the first button under `scope` whose text is `text`."""
        found = self.js("const b = [...document.querySelectorAll(arguments[0] + ' button')].find((b) => b.textContent === arguments[1]);"
                        "if (!b) return false; b.setAttribute('data-test-target', '1'); return true", scope, text)
        self.assertTrue(found, f"no button {text!r} in {scope}")
        try:
            self.click("[data-test-target='1']")
        finally:
            self.js("document.querySelector(\"[data-test-target='1']\")?.removeAttribute('data-test-target')")

    def driver(self, *calls):
        """Runs commands through build/kemrit-driver on this HOME's database;
        answers one parsed line per call."""
        db = os.path.join(data_dir(self.home), "icons.sqlite")
        lines = "".join(json.dumps({"id": i, "cmd": cmd, "args": args}) + "\n" for i, (cmd, args) in enumerate(calls))
        done = subprocess.run([DRIVER, db], input=lines, capture_output=True, text=True, timeout=120, check=True)
        return [json.loads(line) for line in done.stdout.splitlines() if line.strip()]

    def command_available(self, command, args):
        answer = self.wd.invoke(command, args)
        return answer.get("error") != f"Command {command} not found"

    def screenshot(self, name):
        """Keeps a PNG of the window's page as build/e2e-artifacts/page/NAME.png."""
        os.makedirs(PAGE_ARTIFACTS, exist_ok=True)
        # The frame settles before the picture: two animation frames.
        self.wd.execute_async("const done = arguments[arguments.length - 1];"
                              "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        path = os.path.join(PAGE_ARTIFACTS, f"{name}.png")
        with open(path, "wb") as out:
            out.write(base64.b64decode(self.wd.screenshot_data()))
        return path

    def screen_workspaces(self, prefix):
        """A screenshot of every workspace whose rail entry is available."""
        workspaces = [("icons", "图标库", "Icons"), ("illustrations", "插画库", "Illustrations"),
                      ("projects", "项目素材夹", "Projects"), ("trash", "回收站", "Trash")]
        english = self.exists(self.rail_button("Icons"))
        shots = []
        for name, zh, en in workspaces:
            label = en if english else zh
            if not self.rail_enabled(label):
                continue
            self.click_rail(label)
            self.wait_js("return [...document.querySelectorAll('nav.workspace-rail button[aria-pressed=true]')]"
                         ".some((b) => b.getAttribute('aria-label').startsWith(arguments[0]))", label)
            shots.append(self.screenshot(f"{prefix}-{name}"))
        if english:
            self.click_rail("Icons")
        else:
            self.click_rail("图标库")
        return shots

    # --- the desktop: xdotool, the clipboard peer and the file dialogs -------

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.display.env(), check=True)

    def main_window(self):
        return visible_windows(self.display)[-1]

    def focus_window(self):
        self.xdotool("windowfocus", "--sync", self.main_window())
        self.wait_js("return document.hasFocus()")

    def page_origin(self):
        """Screen position of the page's (0, 0): a pointer move reports both."""
        self.js("window.__pointer = null; window.addEventListener('mousemove',"
                " (e) => { window.__pointer = [e.screenX, e.screenY, e.clientX, e.clientY]; }, { once: true })")
        self.xdotool("mousemove", 400, 400)
        self.xdotool("mousemove", 401, 401)
        point = self.wait_js("return window.__pointer")
        return 401 - point[2], 401 - point[3]

    def screen_point(self, css):
        x, y = self.js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                       "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]", css)
        ox, oy = self.page_origin()
        return x + ox, y + oy

    def keys(self, *keys):
        for key in keys:
            self.xdotool("key", "--clearmodifiers", key)

    def context_click(self, css):
        self.focus_window()
        x, y = self.screen_point(css)
        self.xdotool("mousemove", x, y)
        self.xdotool("click", 3)
        self.wait_js("return !!document.querySelector('[role=menu]')")

    def menu_from_key(self, css, key="Menu"):
        """Focuses the element and presses a key of the real keyboard (the
        context-menu key by default) on it; once a menu is open, answers its
        label, its box, the opener's box and the focused element's text."""
        self.wd.focus_window(self.display)
        self.js("document.querySelector(arguments[0]).focus()", css)
        self.wait_js("return document.activeElement === document.querySelector(arguments[0])", css)
        self.keys(key)
        return self.wait_js("""
const menu = document.querySelector('[role=menu]');
if (!menu) return null;
const box = (e) => { const r = e.getBoundingClientRect(); return {left: r.left, top: r.top, right: r.right, bottom: r.bottom}; };
return {label: menu.getAttribute('aria-label'), menu: box(menu), opener: box(document.querySelector(arguments[0])),
        focused: document.activeElement.textContent, view: [innerWidth, innerHeight]};""", css,
                            message=f"no menu after the key {key} on {css}")

    def peer_env(self):
        # GTK and D-Bus keep allocations until the peer exits: not a finding
        # of the sanitizer build this peer may come from (the suite asks for
        # leak checks in the environment, over the peer's own default).
        return self.display.env(ASAN_OPTIONS="detect_leaks=0")

    def clipboard_text(self):
        done = subprocess.run([CLIPBOARD_PEER, "text"], env=self.peer_env(), capture_output=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stdout.decode("utf-8")

    def clipboard_image(self):
        """(width, height) and the PNG bytes of the clipboard's image."""
        with tempfile.TemporaryDirectory(prefix="kemrit-clipboard-") as folder:
            path = os.path.join(folder, "clipboard.png")
            done = subprocess.run([CLIPBOARD_PEER, "image", path], env=self.peer_env(), capture_output=True,
                                  text=True, timeout=60)
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(path, "rb") as f:
                data = f.read()
        return tuple(int(v) for v in done.stdout.split()), data

    def focused_window(self):
        return subprocess.run(["xdotool", "getwindowfocus", "-f"], env=self.display.env(), capture_output=True,
                              text=True).stdout.strip()

    def all_windows(self):
        # Every mapped window, whatever its title (xdotool's patterns miss
        # titles in Chinese).
        return set(subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ""], env=self.display.env(),
                                  capture_output=True, text=True).stdout.split())

    def answer_dialog(self, open_dialog, *keys):
        """Opens a file dialog through the page and answers it with keys
        ("type:TEXT" types the text) once the application has reported the
        dialog mapped. The dialog is destroyed, not unmapped, when it
        answers: callers wait for what the page does with the answer."""
        reports = self.wd.reports
        mapped = len(reports.starting("dialog mapped: "))
        before = self.all_windows()
        open_dialog()
        reports.wait_starting("dialog mapped: ", count=mapped + 1)
        dialogs = sorted(self.all_windows() - before)
        self.assertTrue(dialogs, "no dialog window")
        # Keys go to the dialog only once it has the focus (--sync waits for it).
        self.xdotool("windowfocus", "--sync", dialogs[-1])
        for key in keys:
            if key.startswith("type:"):
                self.xdotool("type", "--delay", 20, key[5:])
            else:
                self.xdotool("key", key)
