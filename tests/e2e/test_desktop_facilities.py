"""Shell facilities on the real application, operated as a person would
(xdotool on the dialogs, the menu and the title bar): file writes only at
picked paths, the window-drag region, the application menu and the page's own
keys."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import SIGNAL_TIMEOUT, AppTestCase, remove_tree, visible_windows  # noqa: E402


class Facilities(AppTestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kemrit-pick-")

    def tearDown(self):
        remove_tree(self.folder)

    def keys(self, *keys):
        subprocess.run(["xdotool", "key", *keys], env=self.display.env(), check=True)

    def dialog(self, command, options, *keys):
        """Opens a dialog from the page, answers it with keys once it is on
        the screen with the keyboard focus, returns the page's result."""
        reports = self.wd.reports
        shown = len(reports.starting("dialog mapped: "))
        self.wd.execute(
            "window.__answer = window.__KEMRIT_INTERNALS__.invoke(arguments[0], { options: arguments[1] })"
            ".then((v) => ({ ok: v }), (e) => ({ error: String(e) }));",
            command, options)
        reports.wait_starting("dialog mapped: ", count=shown + 1)
        main = set(visible_windows(self.display))
        dialogs = [w for w in visible_windows(self.display, ".+") if w not in main]
        self.assertTrue(dialogs, "no dialog")
        subprocess.run(["xdotool", "windowfocus", "--sync", dialogs[-1]], env=self.display.env(), check=True)
        self.keys(*keys)
        return self.wd.execute_async("const done = arguments[arguments.length - 1]; window.__answer.then(done);",
                                     timeout=SIGNAL_TIMEOUT)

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
        reports = self.wd.reports
        drags, moves = reports.count("window drag started"), reports.count("window moved")
        subprocess.run(["xdotool", "mousemove", "--window", window, str(header[0]), str(header[1] + 30)], env=env)
        subprocess.run(["xdotool", "mousedown", "1"], env=env, check=True)
        # The press reaches the page, whose drag region asks the shell to move the window.
        reports.wait("window drag started", count=drags + 1)
        for _ in range(3):
            subprocess.run(["xdotool", "mousemove_relative", "--", "20", "20"], env=env, check=True)
        subprocess.run(["xdotool", "mouseup", "1"], env=env, check=True)
        reports.wait("window moved", count=moves + 1)
        self.assertNotEqual(position(), start)
        subprocess.run(["xdotool", "windowmove", "--sync", window, str(start[0]), str(start[1])], env=env)

    def test_drag_region_click_leaves_the_window_in_place(self):
        # A click is over before its press comes back from the page as a
        # move request: a move begun then would carry the window along with
        # the pointer, no button held, until the next click.
        window = visible_windows(self.display)[-1]
        # Far from where the other test presses: no double click between them.
        header = self.wd.execute(
            "const r = document.querySelector('[data-kemrit-drag-region]').getBoundingClientRect();"
            "return [Math.round(r.left + r.width * 0.8), Math.round(r.top + r.height / 2)];")
        env = self.display.env()
        reports = self.wd.reports
        outcomes = ("window drag started", "window drag refused")
        calls = len(reports.reported(*outcomes))
        subprocess.run(["xdotool", "mousemove", "--window", window, str(header[0]), str(header[1] + 30)], env=env)
        subprocess.run(["xdotool", "click", "1"], env=env, check=True)
        reports.wait(*outcomes, count=calls + 1)
        # The press of that click is still the window's last one; the button is up.
        self.assertEqual(self.wd.invoke("plugin:window|start_dragging"), {"error": "no mouse button is pressed"})
        self.assertEqual(reports.reported(*outcomes)[-1], "window drag refused")

    def test_window_cannot_be_made_smaller_than_900_by_600(self):
        # The window manager keeps a window at its minimum size; the window
        # asks for one at which the page has exactly 900 × 600.
        window = visible_windows(self.display)[-1]
        env = self.display.env()
        hints = subprocess.run(["xprop", "-id", window, "WM_NORMAL_HINTS"], env=env, capture_output=True,
                               text=True, check=True).stdout
        line = next(l for l in hints.splitlines() if "program specified minimum size" in l)
        width, height = (int(v) for v in line.split(":")[1].split(" by "))
        self.wd.execute("window.__sizes = []; window.__heard = () => {}; window.addEventListener('resize', () => {"
                        " window.__sizes.push([window.innerWidth, window.innerHeight]); window.__heard(); });")
        subprocess.run(["xdotool", "windowsize", window, str(width), str(height)], env=env, check=True)
        sizes = self.wd.execute_async("""
            const done = arguments[arguments.length - 1];
            if (window.__sizes.length) return done(window.__sizes);
            window.__heard = () => done(window.__sizes);""", timeout=SIGNAL_TIMEOUT)
        self.assertEqual(sizes[-1], [900, 600], hints)
        subprocess.run(["xdotool", "windowsize", window, str(width + 380), str(height + 220)], env=env)

    def test_menu_reaches_the_web_view_and_about_shows_name_and_version(self):
        reports = self.wd.reports
        self.wd.execute("window.getSelection().removeAllRanges();")
        # 编辑 > 全选 (Select All), from the keyboard: each key once its menu is up.
        menus = reports.count("menu mapped")
        self.keys("F10")
        reports.wait("menu mapped", count=menus + 1)
        self.keys("Right")
        reports.wait("menu mapped", count=menus + 2)
        self.keys("Right")
        reports.wait("menu mapped", count=menus + 3)
        self.keys("Up", "Return")
        selected = self.wd.execute_async("""
            const done = arguments[arguments.length - 1];
            const text = () => window.getSelection().toString().trim();
            if (text()) return done(text());
            document.addEventListener('selectionchange', () => { if (text()) done(text()); });""",
                                         timeout=SIGNAL_TIMEOUT)
        first_line = self.wd.execute("return document.body.innerText.trim().split('\\n')[0]")
        self.assertTrue(first_line)
        self.assertIn(first_line, selected)
        self.wd.execute("window.getSelection().removeAllRanges();")
        # Kemrit > 关于Kemrit.
        menus = reports.count("menu mapped")
        self.keys("F10")
        reports.wait("menu mapped", count=menus + 1)
        self.keys("Return", "Return")
        reports.wait("dialog mapped: About Kemrit")
        self.assertTrue(visible_windows(self.display, "About Kemrit"))
        self.keys("Escape")
        reports.wait("dialog unmapped: About Kemrit")
        self.assertFalse(visible_windows(self.display, "About Kemrit"))

    def test_page_keys_are_not_taken_by_the_menu(self):
        self.wd.execute("window.__keys = []; window.__heard = () => {};"
                        "window.addEventListener('keydown', (e) => {"
                        "  if (e.ctrlKey && e.key !== 'Control') { window.__keys.push(e.key); window.__heard(); } });")
        self.wd.focus_page(self.display)
        self.keys("ctrl+k", "ctrl+c", "ctrl+a")
        keys = self.wd.execute_async("""
            const done = arguments[arguments.length - 1];
            if (window.__keys.length >= 3) return done(window.__keys);
            window.__heard = () => { if (window.__keys.length >= 3) done(window.__keys); };""",
                                     timeout=SIGNAL_TIMEOUT)
        self.assertEqual(keys, ["k", "c", "a"])


if __name__ == "__main__":
    unittest.main()
