"""The desktop commands and the dispatcher's own answers, through the
headless driver: what the page would get, line by line."""
import os
import select
import stat
import unittest

from driver import DriverTestCase


class DesktopCommands(DriverTestCase):
    def setUp(self):
        super().setUp()
        self.data = os.path.join(self.home, "Library", "Application Support", "dev.vellox.desktop")

    def test_shortcut_preset_is_saved_and_read_back(self):
        os.makedirs(self.data)
        got = self.drive([{"id": 1, "cmd": "get_global_shortcut"}])
        self.assertEqual(got[1], {"id": 1, "ok": "alt+space"})
        got = self.drive([{"id": 2, "cmd": "set_global_shortcut", "args": {"preset": "cmd+shift+i"}},
                          {"id": 3, "cmd": "set_global_shortcut", "args": {"preset": "Alt+I"}}])
        self.assertEqual(got[2], {"id": 2, "ok": None})
        self.assertEqual(got[3], {"id": 3, "err": "不支持的快捷键预设"})
        with open(os.path.join(self.data, "shortcut.txt"), "rb") as saved:
            self.assertEqual(saved.read(), b"cmd+shift+i")
        got = self.drive([{"id": 4, "cmd": "get_global_shortcut", "args": {}}])
        self.assertEqual(got[4]["ok"], "cmd+shift+i")

    def test_svg_drag_writes_the_file_into_the_private_folder(self):
        svg = '<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0h24"/></svg>'
        got = self.drive([{"id": 1, "cmd": "start_svg_drag", "args": {"name": " 箭头/上.svg ", "svg": svg}},
                          {"id": 2, "cmd": "start_svg_drag", "args": {"name": "x", "svg": " \n "}}])
        self.assertEqual(got[1], {"id": 1, "ok": None})
        self.assertEqual(got[2], {"id": 2, "err": "无效的 SVG 内容"})
        folder = os.path.join(self.tmp, f"kemrit-drag-{os.geteuid()}")
        self.assertEqual(stat.S_IMODE(os.lstat(folder).st_mode), 0o700)
        with open(os.path.join(folder, "箭头-上.svg"), encoding="utf-8") as written:
            self.assertEqual(written.read(), svg)

    def test_external_links_go_to_the_opener_as_one_argument(self):
        bin_dir = os.path.join(self.dir.name, "bin")
        os.makedirs(bin_dir)
        # The stand-in opener writes into a pipe that the test reads.
        log = os.path.join(self.dir.name, "opened")
        os.mkfifo(log)
        reader = os.open(log, os.O_RDONLY | os.O_NONBLOCK)
        keep = os.open(log, os.O_WRONLY | os.O_NONBLOCK)  # the pipe never reads as ended
        opener = os.path.join(bin_dir, "xdg-open")
        with open(opener, "w") as script:
            script.write(f"#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > '{log}'\n")
        os.chmod(opener, 0o755)
        path = bin_dir + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
        got = self.drive([{"id": 1, "cmd": "open_external_url", "args": {"url": "https://kemrit.vellox-labs.com/help?a=1&b=$(id)"}},
                          {"id": 2, "cmd": "open_external_url", "args": {"url": "http://kemrit.vellox-labs.com/"}},
                          {"id": 3, "cmd": "open_external_url", "args": {"url": "https://kemrit-apps.pages.dev"}}],
                         PATH=path)
        self.assertEqual(got[1], {"id": 1, "ok": None})
        self.assertEqual(got[2], {"id": 2, "err": "仅支持打开Kemrit官网链接"})
        self.assertEqual(got[3], {"id": 3, "err": "仅支持打开Kemrit官网链接"})
        opened = b""
        try:
            while not opened.endswith(b"\n"):
                ready, _, _ = select.select([reader], [], [], 120)
                self.assertTrue(ready, "the opener never ran")
                opened += os.read(reader, 4096)
        finally:
            os.close(keep)
            os.close(reader)
        self.assertEqual(opened.decode(), "1|https://kemrit.vellox-labs.com/help?a=1&b=$(id)\n")

    def test_window_commands_and_unknown_names(self):
        got = self.drive([
            {"id": 1, "cmd": "set_always_on_top", "args": {"pinned": True}},
            {"id": 2, "cmd": "set_always_on_top", "args": {"pinned": "yes"}},
            {"id": 3, "cmd": "hide_main_window"},
            {"id": 4, "cmd": "hide_main_window "},
            {"id": 5, "cmd": "Hide_main_window"},
            {"id": 6, "cmd": "restore_hidden_illustrations_"},
            '{"id": 7, "cmd": "get_global_shortcut", "args": [1, 2]}',
        ])
        self.assertEqual(got[1], {"id": 1, "ok": True})
        self.assertEqual(got[2]["err"],
                         'invalid args `pinned` for command `set_always_on_top`: invalid type: string "yes", expected a boolean')
        self.assertEqual(got[3], {"id": 3, "ok": None})
        self.assertEqual(got[4]["err"], "Command hide_main_window  not found")
        self.assertEqual(got[5]["err"], "Command Hide_main_window not found")
        self.assertEqual(got[6]["err"], "Command restore_hidden_illustrations_ not found")
        self.assertEqual(got[7]["ok"], "alt+space")


if __name__ == "__main__":
    unittest.main()
