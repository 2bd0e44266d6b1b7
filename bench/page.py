"""Start-up of the page in the real application, driven through WebDriver on
a private Xvfb display: milliseconds from process start to the window shown,
the page loaded (its load event) and the frame's first paint (the page's
"kemrit-frame-painted" mark), on a first start (fresh HOME) and on later
starts of the same HOME. Target on later starts: the frame painted at most
150 ms after the page has loaded.
    python3 bench/page.py [BUILD_DIR] [RUNS]"""

import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
os.environ["KEMRIT_BUILD_DIR"] = build
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5

from desktop_support import Display, WebDriver, fresh_home, remove_tree, visible_windows  # noqa: E402

PAGE_TIMES = """
const navigation = performance.getEntriesByType('navigation')[0];
const painted = performance.getEntriesByName('kemrit-frame-painted')[0];
if (!navigation || navigation.loadEventEnd === 0 || !painted) return null;
return { origin: performance.timeOrigin, loaded: navigation.loadEventEnd, painted: painted.startTime };
"""


def wrapper(folder, start_file):
    """The binary WebDriver starts: notes the start time, then becomes vellox."""
    path = os.path.join(folder, "vellox-timed")
    with open(path, "w") as f:
        f.write(f'#!/bin/sh\ndate +%s%N > "{start_file}"\nexec "{os.path.join(build, "vellox")}" "$@"\n')
    os.chmod(path, 0o755)
    return path


def one_start(display, home, binary, start_file):
    shown = {}

    def watch():
        while "at" not in shown and not shown.get("stop"):
            if visible_windows(display):
                shown["at"] = time.time_ns()
            time.sleep(0.002)

    watcher = threading.Thread(target=watch)
    watcher.start()
    wd = WebDriver(display, home, {"LANG": "C.UTF-8"}, binary=binary)
    try:
        deadline = time.time() + 60
        times = None
        while times is None and time.time() < deadline:
            times = wd.execute(PAGE_TIMES)
            if times is None:
                time.sleep(0.01)
        if times is None:
            raise RuntimeError("the page never painted its frame")
    finally:
        shown["stop"] = True
        watcher.join()
        wd.close()
        while visible_windows(display):
            time.sleep(0.01)
    with open(start_file) as f:
        start_ms = int(f.read()) / 1e6
    return {
        "window": shown["at"] / 1e6 - start_ms if "at" in shown else float("nan"),
        "loaded": times["origin"] + times["loaded"] - start_ms,
        "painted": times["origin"] + times["painted"] - start_ms,
    }


def line(label, samples):
    pick = {key: statistics.median(s[key] for s in samples) for key in ("window", "loaded", "painted")}
    after = statistics.median(s["painted"] - s["loaded"] for s in samples)
    print(f"page start, {label}: window shown {pick['window']:.0f} ms, page loaded {pick['loaded']:.0f} ms, "
          f"frame painted {pick['painted']:.0f} ms ({after:+.0f} ms after load)")


def main():
    display = Display()
    home = fresh_home()
    scratch = tempfile.mkdtemp(prefix="kemrit-bench-page-")
    try:
        start_file = os.path.join(scratch, "start")
        binary = wrapper(scratch, start_file)
        line("first (fresh HOME)", [one_start(display, home, binary, start_file)])
        later = [one_start(display, home, binary, start_file) for _ in range(runs)]
        line(f"later (median of {runs})", later)
        worst = max(s["painted"] - s["loaded"] for s in later)
        print(f"page start, later: frame painted at most {worst:.0f} ms after load (target 150 ms)")
    finally:
        display.close()
        remove_tree(home)
        remove_tree(scratch)


if __name__ == "__main__":
    main()
