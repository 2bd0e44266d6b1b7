"""The page's commands through the real application: the same answers as the
headless command driver, the drag of an SVG file out of the window to another
program, opening the product's site with xdg-open, always-on-top and hiding."""

import json
import os
import select
import stat
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import (SIGNAL_TIMEOUT, BUILD_DIR, AppTestCase, Peer, data_dir, remove_tree,  # noqa: E402
                             visible_windows)

SITE = "https://kemrit.vellox-labs.com/"
SVG = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M4 4h16v16H4z"/></svg>'


class Commands(AppTestCase):
    @classmethod
    def app_env(cls):
        return {"TMPDIR": cls.tmp, "PATH": cls.bin + os.pathsep + os.environ.get("PATH", "")}

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="kemrit-tmp-")
        # A stand-in xdg-open, first on PATH, that writes its arguments and
        # then "done" into a pipe the test reads.
        cls.bin = tempfile.mkdtemp(prefix="kemrit-bin-")
        cls.opened = os.path.join(cls.bin, "opened")
        os.mkfifo(cls.opened)
        cls.opened_fd = os.open(cls.opened, os.O_RDONLY | os.O_NONBLOCK)
        # A writer of our own keeps the pipe from reading as ended between runs.
        cls.opened_keep = os.open(cls.opened, os.O_WRONLY | os.O_NONBLOCK)
        with open(os.path.join(cls.bin, "xdg-open"), "w") as f:
            f.write(f'#!/bin/sh\n{{ for a in "$@"; do printf "%s\\n" "$a"; done; echo done; }} > "{cls.opened}"\n')
        os.chmod(os.path.join(cls.bin, "xdg-open"), 0o755)
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        os.close(cls.opened_keep)
        os.close(cls.opened_fd)
        remove_tree(cls.tmp)
        remove_tree(cls.bin)

    def read_opener(self):
        """Every line of one run of the stand-in opener."""
        text = b""
        while not text.endswith(b"done\n"):
            ready, _, _ = select.select([self.opened_fd], [], [], SIGNAL_TIMEOUT)
            self.assertTrue(ready, "the opener never ran")
            text += os.read(self.opened_fd, 4096)
        return text.decode().splitlines()[:-1]

    def test_answers_match_the_headless_driver(self):
        database = os.path.join(data_dir(self.home), "icons.sqlite")
        calls = [("libraries", {}), ("get_global_shortcut", {}), ("search", {"query": "arrow", "pageSize": 3}),
                 ("search", {"query": "arrow", "page": "0"}), ("no_such_command", {})]
        requests = "".join(json.dumps({"id": i, "cmd": c, "args": a}) + "\n" for i, (c, a) in enumerate(calls))
        env = dict(os.environ, HOME=self.home, TMPDIR=self.tmp)
        done = subprocess.run([os.path.join(BUILD_DIR, "kemrit-driver"), database], input=requests,
                              capture_output=True, text=True, timeout=120, env=env)
        self.assertEqual(done.returncode, 0, done.stderr)
        driver = {}
        for line in done.stdout.splitlines():
            answer = json.loads(line)
            driver[answer["id"]] = {"ok": answer["ok"]} if "ok" in answer else {"error": answer["err"]}
        for i, (command, args) in enumerate(calls):
            with self.subTest(command=command, args=args):
                page = self.wd.invoke(command, args)
                if "ok" in page and isinstance(page["ok"], dict) and "elapsedMs" in page["ok"]:
                    page["ok"].pop("elapsedMs")
                    driver[i]["ok"].pop("elapsedMs")
                self.assertEqual(page, driver[i])
        self.assertEqual(len(self.wd.invoke("libraries")["ok"]), 6)

    def test_drag_out_names_and_folder(self):
        cases = [
            (" Arrow Up.svg ", "Arrow-Up.svg"),
            ("icon.svg.svg", "icon.svg"),
            ("icon.svg.SVG", "icon-svg.svg"),
            ("icon.Svg", "icon-Svg.svg"),
            ("箭头/向上", "箭头-向上.svg"),
            ("---", "icon.svg"),
            ("", "icon.svg"),
            ("a" * 100, "a" * 64 + ".svg"),
        ]
        folder = os.path.join(self.tmp, f"kemrit-drag-{os.getuid()}")
        for name, file_name in cases:
            with self.subTest(name=name):
                self.assertEqual(self.wd.invoke("start_svg_drag", {"name": name, "svg": SVG}), {"ok": None})
                with open(os.path.join(folder, file_name)) as f:
                    self.assertEqual(f.read(), SVG)
        info = os.stat(folder)
        self.assertEqual(stat.S_IMODE(info.st_mode), 0o700)
        self.assertEqual(info.st_uid, os.getuid())
        self.assertEqual(self.wd.invoke("start_svg_drag", {"name": "x", "svg": " \n "}), {"error": "无效的 SVG 内容"})

    def test_drag_out_reaches_another_program(self):
        target = Peer(self.display, "target", "40", "900")
        try:
            # As the page does: a press on an icon starts the native drag.
            self.wd.execute("""
                document.querySelector('main').addEventListener('mousedown', (e) => {
                  e.preventDefault();
                  window.__KEMRIT_INTERNALS__.invoke('start_svg_drag', { name: 'Drag Me', svg: arguments[0] });
                }, { once: true });""", SVG)
            x, y = self.wd.execute("const r = document.querySelector('main').getBoundingClientRect();"
                                   "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];")
            window = visible_windows(self.display)[0]
            env = self.display.env()
            # The page sits below the menu bar: find it from the window's origin.
            subprocess.run(["xdotool", "mousemove", "--window", window, str(x), str(y + 27)], env=env, check=True)
            subprocess.run(["xdotool", "mousedown", "1"], env=env, check=True)
            self.wd.reports.wait("file drag started")
            subprocess.run(["xdotool", "mousemove", "600", "500"], env=env, check=True)
            subprocess.run(["xdotool", "mousemove", "110", "940"], env=env, check=True)
            target.reports.wait("drag-enter")
            # A release before the source has the target's answer to a position
            # cancels the drag. The source sends its next position only once it
            # has that answer, and drops a move made while it waits: the pointer
            # moves on until a second position reaches the target.
            def move_on(attempt):
                subprocess.run(["xdotool", "mousemove", str(120 + attempt % 20), "930"], env=env, check=True)

            target.reports.repeat_until(move_on, "drag-motion", count=2, tries=60, timeout=3)
            subprocess.run(["xdotool", "mouseup", "1"], env=env, check=True)
            dropped = target.reports.wait_starting("dropped ")
        finally:
            target.close()
        expected = os.path.join(self.tmp, f"kemrit-drag-{os.getuid()}", "Drag-Me.svg")
        self.assertEqual(dropped, ["dropped " + os.path.realpath(expected)])

    def test_open_external_url_starts_xdg_open(self):
        self.assertEqual(self.wd.invoke("open_external_url", {"url": SITE + "download?v=0.2.4"}), {"ok": None})
        self.assertEqual(self.read_opener(), [SITE + "download?v=0.2.4"])
        for url in ["http://kemrit.vellox-labs.com/", "https://kemrit.vellox-labs.com", SITE[:-1] + ".evil.com/",
                    "https://kemrit.vellox-labs.com.evil/; touch /tmp/x"]:
            with self.subTest(url=url):
                self.assertEqual(self.wd.invoke("open_external_url", {"url": url}),
                                 {"error": "仅支持打开Kemrit官网链接"})
        # None of those ran the opener: the next run is the next allowed url.
        self.assertEqual(self.wd.invoke("open_external_url", {"url": SITE}), {"ok": None})
        self.assertEqual(self.read_opener(), [SITE])

    def test_zz_always_on_top_and_hide(self):
        self.assertEqual(self.wd.invoke("set_always_on_top", {"pinned": True}), {"ok": True})
        self.assertEqual(self.wd.invoke("set_always_on_top", {"pinned": False}), {"ok": False})
        self.assertIn("missing required key pinned", self.wd.invoke("set_always_on_top", {})["error"])
        self.assertTrue(visible_windows(self.display))
        self.assertEqual(self.wd.invoke("hide_main_window"), {"ok": None})
        self.wd.reports.wait("window unmapped (automation)")
        self.assertFalse(visible_windows(self.display))
        self.assertEqual(self.wd.invoke("hide_main_window"), {"ok": None})


if __name__ == "__main__":
    unittest.main()
