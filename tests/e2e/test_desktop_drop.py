"""Files dragged onto the real application's window from another X client
(a small GTK peer): the page hears "enter" and "drop" with the absolute paths,
"over" with the pointer's position, and "leave" when the drag goes away."""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import BUILD_DIR, AppTestCase, remove_tree, visible_windows, wait_for  # noqa: E402


class FileDrops(AppTestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="kemrit-drop-")
        cls.files = [os.path.join(cls.folder, "arrow.svg"), os.path.join(cls.folder, "图标 b.svg")]
        for path in cls.files:
            with open(path, "w") as f:
                f.write("<svg/>")
        super().setUpClass()
        # The peer sits below the application's window.
        cls.peer = subprocess.Popen([os.path.join(BUILD_DIR, "kemrit-dnd-peer"), "source", "40", "900", *cls.files],
                                    env=cls.display.env())
        if not wait_for(lambda: visible_windows(cls.display, "kemrit-dnd-source")):
            raise RuntimeError("the drag source did not appear")

    @classmethod
    def tearDownClass(cls):
        cls.peer.terminate()
        cls.peer.wait(10)
        super().tearDownClass()
        remove_tree(cls.folder)

    def drag(self, path):
        env = self.display.env()
        self.wd.execute("window.__drops = [];"
                        "window.__unlisten && window.__unlisten();"
                        "const id = window.__KEMRIT_INTERNALS__.listen('kemrit://drag-drop',"
                        "  (e) => window.__drops.push(e.payload));"
                        "window.__unlisten = () => window.__KEMRIT_INTERNALS__.unlisten(id);")
        subprocess.run(["xdotool", "mousemove", "100", "940", "mousedown", "1"], env=env)
        time.sleep(0.2)
        for x, y in path:
            subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=env)
            time.sleep(0.2)
        subprocess.run(["xdotool", "mouseup", "1"], env=env)
        # The drag ends with "drop" or "leave".
        wait_for(lambda: self.wd.execute(
            "const d = window.__drops; return d.length > 0 && ['drop', 'leave'].includes(d[d.length - 1].type)"),
            timeout=30)
        time.sleep(1)  # a cancelled drag's icon slides back before the next drag can start
        return self.wd.execute("return window.__drops")

    def test_drop_reports_absolute_paths(self):
        events = self.drag([(110, 930), (130, 900), (400, 500), (640, 400), (650, 410)])
        types = [e["type"] for e in events]
        self.assertEqual(types[0], "enter", events)
        self.assertEqual(types[-1], "drop", events)
        self.assertIn("over", types)
        self.assertNotIn("leave", types)
        self.assertEqual(events[0]["paths"], self.files)
        self.assertEqual(events[-1]["paths"], self.files)
        over = [e for e in events if e["type"] == "over"][-1]
        self.assertEqual(events[-1]["position"], over["position"])
        self.assertGreater(over["position"]["x"], 0)

    def test_drag_that_goes_away_ends_with_leave(self):
        events = self.drag([(110, 930), (130, 900), (400, 500), (200, 700), (100, 940)])
        types = [e["type"] for e in events]
        self.assertEqual(types[0], "enter", events)
        self.assertEqual(types[-1], "leave", events)
        self.assertNotIn("drop", types)


if __name__ == "__main__":
    unittest.main()
