"""Files dragged onto the real application's window from another X client
(a small GTK peer): the page hears "enter" and "drop" with the absolute paths,
"over" with the pointer's position, and "leave" when the drag goes away."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import SIGNAL_TIMEOUT, AppTestCase, Peer, remove_tree  # noqa: E402

# The peer's window, below the application's.
SOURCE = (100, 940)


class FileDrops(AppTestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="kemrit-drop-")
        cls.files = [os.path.join(cls.folder, "arrow.svg"), os.path.join(cls.folder, "图标 b.svg")]
        for path in cls.files:
            with open(path, "w") as f:
                f.write("<svg/>")
        super().setUpClass()
        cls.peer = Peer(cls.display, "source", "40", "900", *cls.files)

    @classmethod
    def tearDownClass(cls):
        cls.peer.close()
        super().tearDownClass()
        remove_tree(cls.folder)

    def page_events(self, count):
        """Waits until the page has heard `count` drag-and-drop events; all it heard."""
        return self.wd.execute_async("""
            const [count, done] = arguments;
            if (window.__drops.length >= count) return done(window.__drops);
            window.__heard = () => { if (window.__drops.length >= count) done(window.__drops); };""",
                                     count, timeout=SIGNAL_TIMEOUT)

    def drag(self, over_page, back_to_source):
        """Drags the files from the peer over the page through the points of
        `over_page` (each one heard by the page before the next) and drops
        them there, or over the peer's window again when `back_to_source`."""
        env = self.display.env()
        self.wd.execute("window.__drops = []; window.__heard = () => {};"
                        "window.__unlisten && window.__unlisten();"
                        "const id = window.__KEMRIT_INTERNALS__.listen('kemrit://drag-drop',"
                        "  (e) => { window.__drops.push(e.payload); window.__heard(); });"
                        "window.__unlisten = () => window.__KEMRIT_INTERNALS__.unlisten(id);")
        reports = self.peer.reports
        drags = reports.count("drag-begin")
        subprocess.run(["xdotool", "mousemove", *map(str, SOURCE), "mousedown", "1"], env=env, check=True)
        # Past the drag threshold, still over the peer.
        subprocess.run(["xdotool", "mousemove", str(SOURCE[0] + 10), str(SOURCE[1] - 10)], env=env, check=True)
        reports.wait("drag-begin", count=drags + 1)
        for heard, (x, y) in enumerate(over_page, start=1):
            subprocess.run(["xdotool", "mousemove", str(x), str(y)], env=env, check=True)
            self.page_events(heard)
        if back_to_source:
            subprocess.run(["xdotool", "mousemove", *map(str, SOURCE)], env=env, check=True)
            self.page_events(len(over_page) + 1)  # "leave"
        subprocess.run(["xdotool", "mouseup", "1"], env=env, check=True)
        # The drag is over for the source only when its icon has gone (a
        # cancelled drag's icon slides back first): then the next may start.
        reports.wait("drag-gone", count=drags + 1)
        return self.page_events(len(over_page) + 1)

    def test_drop_reports_absolute_paths(self):
        events = self.drag([(400, 500), (640, 400), (650, 410)], back_to_source=False)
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
        events = self.drag([(400, 500), (200, 700)], back_to_source=True)
        types = [e["type"] for e in events]
        self.assertEqual(types[0], "enter", events)
        self.assertEqual(types[-1], "leave", events)
        self.assertNotIn("drop", types)


if __name__ == "__main__":
    unittest.main()
