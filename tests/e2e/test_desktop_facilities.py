"""Shell facilities on the real application, operated as a person would
(xdotool on the dialogs, the menu and the title bar): file writes only at
picked paths, the window-drag region, the application menu and the page's own
keys."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import AppTestCase, remove_tree, visible_windows, wait_for  # noqa: E402


class Facilities(AppTestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kemrit-pick-")

    def tearDown(self):
        remove_tree(self.folder)

    def keys(self, *keys, pause=0.3):
        for key in keys:
            subprocess.run(["xdotool", "key", key], env=self.display.env(), check=True)
            time.sleep(pause)

    def dialog(self, command, options, *keys):
        """Opens a dialog from the page, answers it with keys, returns the page's result."""
        self.wd.execute(
            "window.__answer = undefined;"
            "window.__KEMRIT_INTERNALS__.invoke(arguments[0], { options: arguments[1] })"
            ".then((v) => { window.__answer = { ok: v }; }, (e) => { window.__answer = { error: String(e) }; });",
            command, options)
        main = set(visible_windows(self.display))
        dialogs = wait_for(lambda: [w for w in visible_windows(self.display, ".+") if w not in main], timeout=30)
        self.assertTrue(dialogs, "no dialog")
        time.sleep(0.5)
        subprocess.run(["xdotool", "windowfocus", "--sync", dialogs[-1]], env=self.display.env())
        self.keys(*keys)
        return wait_for(lambda: self.wd.execute("return window.__answer"), timeout=30)

    def write(self, path, text=None, data=None):
        if text is not None:
            return self.wd.invoke("plugin:fs|write_text_file", {"path": path, "data": text})
        return self.wd.invoke("plugin:fs|write_file", {"path": path, "data": data})

    def test_save_dialog_grants_exactly_the_picked_file(self):
        target = os.path.join(self.folder, "kemrit-backup-2026-01-01.sqlite")
        answer = self.dialog("plugin:dialog|save",
                             {"defaultPath": target, "filters": [{"name": "SQLite 备份", "extensions": ["sqlite"]}]},
                             "Return")
        self.assertEqual(answer, {"ok": target})
        self.assertEqual(self.write(target, text="备份"), {"ok": None})
        with open(target, encoding="utf-8") as f:
            self.assertEqual(f.read(), "备份")
        sibling = os.path.join(self.folder, "other.sqlite")
        self.assertIn("forbidden path", self.write(sibling, text="x")["error"])
        self.assertFalse(os.path.exists(sibling))

    def test_a_grant_serves_one_write_and_no_link_planted_after_the_pick(self):
        outside = os.path.join(self.folder, "outside.txt")
        with open(outside, "w") as f:
            f.write("untouched")
        target = os.path.join(self.folder, "icon.svg")
        self.assertEqual(self.dialog("plugin:dialog|save", {"defaultPath": target}, "Return"), {"ok": target})
        os.symlink(outside, target)  # planted between the pick and the write
        self.assertIn("error", self.write(target, text="<svg/>"))
        with open(outside) as f:
            self.assertEqual(f.read(), "untouched")

        os.remove(target)
        self.assertEqual(self.dialog("plugin:dialog|save", {"defaultPath": target}, "Return"), {"ok": target})
        self.assertEqual(self.write(target, text="<svg/>"), {"ok": None})
        # The action is over: the same path is no longer writable.
        self.assertIn("forbidden path", self.write(target, text="later")["error"])
        with open(target) as f:
            self.assertEqual(f.read(), "<svg/>")

    def test_picked_links_write_to_where_they_pointed_when_picked(self):
        real = os.path.join(self.folder, "real")
        elsewhere = os.path.join(self.folder, "elsewhere")
        os.makedirs(real)
        os.makedirs(elsewhere)
        linked = os.path.join(self.folder, "linked")
        os.symlink(real, linked)

        # A new file in a linked folder, picked in a save dialog.
        target = os.path.join(linked, "saved.svg")
        self.assertEqual(self.dialog("plugin:dialog|save", {"defaultPath": target}, "Return"), {"ok": target})
        self.assertEqual(self.write(target, text="saved"), {"ok": None})
        with open(os.path.join(real, "saved.svg")) as f:
            self.assertEqual(f.read(), "saved")

        # A linked folder picked for an export: re-pointing the link later
        # does not move the export.
        answer = self.dialog("plugin:dialog|open", {"directory": True, "defaultPath": linked}, "Return")
        self.assertEqual(answer, {"ok": linked})
        self.assertEqual(self.write(os.path.join(linked, "a.svg"), text="a"), {"ok": None})
        os.remove(linked)
        os.symlink(elsewhere, linked)
        self.assertEqual(self.write(os.path.join(linked, "b.svg"), text="b"), {"ok": None})
        self.assertEqual(sorted(os.listdir(real)), ["a.svg", "b.svg", "saved.svg"])
        self.assertEqual(os.listdir(elsewhere), [])

    def test_cancelled_dialog_answers_null(self):
        answer = self.dialog("plugin:dialog|save", {"defaultPath": os.path.join(self.folder, "a.svg")}, "Escape")
        self.assertEqual(answer, {"ok": None})
        self.assertIn("forbidden path", self.write(os.path.join(self.folder, "a.svg"), text="x")["error"])

    def test_folder_dialog_grants_its_direct_children_without_following_links(self):
        outside = os.path.join(self.folder, "outside.txt")
        with open(outside, "w") as f:
            f.write("untouched")
        picked = os.path.join(self.folder, "export")
        os.makedirs(os.path.join(picked, "sub"))
        os.symlink(outside, os.path.join(picked, "link.svg"))
        answer = self.dialog("plugin:dialog|open", {"directory": True, "defaultPath": picked, "title": "导出"}, "Return")
        self.assertEqual(answer, {"ok": picked})

        self.assertEqual(self.write(os.path.join(picked, "icon.svg"), text="<svg/>"), {"ok": None})
        self.assertEqual(self.write(os.path.join(picked, "icon.png"), data="iVBORw0K"), {"ok": None})
        with open(os.path.join(picked, "icon.png"), "rb") as f:
            self.assertEqual(f.read(), b"\x89PNG\r\n")
        refused = [
            os.path.join(picked, "sub", "deep.svg"),
            os.path.join(picked, "..", "escape.svg"),
            os.path.join(self.folder, "beside.svg"),
        ]
        for path in refused:
            with self.subTest(path=path):
                self.assertIn("forbidden path", self.write(path, text="x")["error"])
                self.assertFalse(os.path.exists(path))
        # A symbolic link inside the folder is not followed.
        self.assertIn("error", self.write(os.path.join(picked, "link.svg"), text="x"))
        with open(outside) as f:
            self.assertEqual(f.read(), "untouched")

    def test_drag_region_moves_the_window(self):
        window = visible_windows(self.display)[-1]

        def position():
            out = subprocess.run(["xdotool", "getwindowgeometry", window], env=self.display.env(),
                                 capture_output=True, text=True).stdout
            line = next(l for l in out.splitlines() if "Position" in l)
            return tuple(int(v) for v in line.split()[1].split(","))

        start = position()
        # The page's title bar (38 px high) starts below the menu bar.
        header = self.wd.execute(
            "const r = document.querySelector('[data-kemrit-drag-region]').getBoundingClientRect();"
            "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)];")
        env = self.display.env()
        subprocess.run(["xdotool", "mousemove", "--window", window, str(header[0]), str(header[1] + 30)], env=env)
        subprocess.run(["xdotool", "mousedown", "1"], env=env)
        time.sleep(0.3)
        for step in (20, 40, 60):
            subprocess.run(["xdotool", "mousemove_relative", "--", "20", "20"], env=env)
            time.sleep(0.2)
        subprocess.run(["xdotool", "mouseup", "1"], env=env)
        self.assertTrue(wait_for(lambda: position() != start, timeout=30), "the window did not move")
        subprocess.run(["xdotool", "windowmove", window, str(start[0]), str(start[1])], env=env)

    def test_window_cannot_be_made_smaller_than_900_by_600(self):
        window = visible_windows(self.display)[-1]
        env = self.display.env()
        subprocess.run(["xdotool", "windowsize", "--sync", window, "400", "300"], env=env)
        time.sleep(0.5)
        width, height = self.wd.execute("return [window.innerWidth, window.innerHeight]")
        self.assertGreaterEqual(width, 900)
        self.assertGreaterEqual(height, 600)
        subprocess.run(["xdotool", "windowsize", window, "1280", "900"], env=env)

    def test_menu_reaches_the_web_view_and_about_shows_name_and_version(self):
        self.wd.execute("window.getSelection().removeAllRanges();")
        # 编辑 > 全选 (Select All), from the keyboard.
        self.keys("F10", "Right", "Right", "Up", "Return")
        selected = wait_for(lambda: self.wd.execute("return window.getSelection().toString().trim()"), 30)
        first_line = self.wd.execute("return document.body.innerText.trim().split('\\n')[0]")
        self.assertTrue(first_line)
        self.assertIn(first_line, selected)
        self.wd.execute("window.getSelection().removeAllRanges();")
        # Kemrit > 关于Kemrit.
        self.keys("F10", "Return", "Return")
        self.assertTrue(wait_for(lambda: visible_windows(self.display, "About Kemrit"), timeout=30))
        self.keys("Escape")
        self.assertTrue(wait_for(lambda: not visible_windows(self.display, "About Kemrit"), timeout=30))

    def test_page_keys_are_not_taken_by_the_menu(self):
        self.wd.execute("window.__keys = [];"
                        "window.addEventListener('keydown', (e) => { if (e.ctrlKey && e.key !== 'Control') window.__keys.push(e.key); });")
        window = visible_windows(self.display)[-1]
        env = self.display.env()
        subprocess.run(["xdotool", "windowfocus", "--sync", window], env=env)
        # A click on the page gives it the keyboard focus.
        subprocess.run(["xdotool", "mousemove", "--window", window, "640", "600", "click", "1"], env=env)
        time.sleep(0.3)
        self.keys("ctrl+k", "ctrl+c", "ctrl+a")
        wait_for(lambda: self.wd.execute("return window.__keys.length >= 3"), timeout=30)
        self.assertEqual(self.wd.execute("return window.__keys"), ["k", "c", "a"])


if __name__ == "__main__":
    unittest.main()
