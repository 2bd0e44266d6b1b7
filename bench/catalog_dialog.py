"""The catalog dialog in the real application, driven through WebDriver on a
private Xvfb display against a local catalog of 300 icon sets (the HTTPS
harness): milliseconds from the catalog's answer reaching the page to its rows
painted ("kemrit-catalog-answer" to "kemrit-catalog-painted"), and from a
filter keystroke to the filtered list in the page ("kemrit-catalog-filter-input"
to "kemrit-catalog-filter-committed") and painted (to "kemrit-catalog-filtered");
beside the last, as the same run's baseline, a keystroke into a bare input of
the same page to its next painted frame (the web view's own floor); and how
many logo look-ups started, against the rows that were ever in view. Targets:
300 ms, 16 ms, no look-up for a row never scrolled into view.
    python3 bench/catalog_dialog.py [BUILD_DIR] [OPENINGS]"""

import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
os.environ["KEMRIT_BUILD_DIR"] = build
openings = int(sys.argv[2]) if len(sys.argv) > 2 else 5

from catalog_support import collection, logo_network  # noqa: E402
from desktop_support import Display, WebDriver, fresh_home, remove_tree  # noqa: E402
from network_support import HttpsHarness  # noqa: E402

ENTRIES = 300
# Real prefixes among them, so that the popularity sort has work to do.
KNOWN = ["lucide", "tabler", "ic", "mdi", "ph", "heroicons", "ion", "ri", "fa6-solid", "carbon", "fluent",
         "material-symbols", "iconoir", "radix-icons", "octicon", "simple-icons", "logos"]
ADJECTIVES = ["Bold", "Clean", "Duo", "Flat", "Line", "Micro", "Open", "Pixel", "Round", "Sharp"]
SEARCH = "[role=dialog] input[type=search]"

MARKS = """
const get = (name) => performance.getEntriesByName(name).map((e) => e.startTime);
return { answer: get('kemrit-catalog-answer'), painted: get('kemrit-catalog-painted'),
         input: get('kemrit-catalog-filter-input'), filtered: get('kemrit-catalog-filtered'),
         committed: get('kemrit-catalog-filter-committed'),
         bare_input: get('bench-bare-input'), bare_painted: get('bench-bare-painted') };
"""
# Prefixes of the rows whose box meets the list's visible box.
ROWS_IN_VIEW = """
const frame = document.querySelector('.catalog-list-frame').getBoundingClientRect();
return [...document.querySelectorAll('.catalog-row')].filter((row) => {
  const box = row.getBoundingClientRect();
  return box.bottom > frame.top && box.top < frame.bottom;
}).map((row) => row.dataset.prefix);
"""


def catalog():
    sets = {}
    for i in range(ENTRIES):
        prefix = KNOWN[i] if i < len(KNOWN) else f"set-{i:03d}"
        name = f"{ADJECTIVES[i % len(ADJECTIVES)]} Icons {i:03d}"
        sets[prefix] = collection(prefix, name, f"https://{prefix}.kemrit.test/", 100 + i * 37)
    return sets


def wait(wd, script, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = wd.execute(script)
        if value:
            return value
        time.sleep(0.01)
    raise RuntimeError(f"timed out: {script}")


def logo_hosts(harness):
    return {entry["host"] for entry in harness.log()
            if entry.get("listener") == "main" and entry.get("path") == "/" and entry.get("host", "").endswith(".kemrit.test")}


BARE_INPUT = """
const field = document.createElement('input');
field.id = 'bench-bare';
field.style.cssText = 'position: fixed; left: 0; bottom: 0; width: 80px; z-index: 100';
field.addEventListener('input', (event) => {
  performance.mark('bench-bare-input', { startTime: event.timeStamp });
  requestAnimationFrame(() => setTimeout(() => performance.mark('bench-bare-painted'), 0));
});
document.body.append(field);
"""


def bare_keystrokes(wd, count):
    """The same measure on an input that changes nothing else."""
    wd.execute(BARE_INPUT)
    times = []
    for i in range(count):
        before = len(wd.execute(MARKS)["bare_painted"])
        wd.session_request("POST", f"/element/{wd.find('#bench-bare')}/value", {"text": "abcdefg"[i % 7]})
        wait(wd, f"return performance.getEntriesByName('bench-bare-painted').length > {before}")
        marks = wd.execute(MARKS)
        times.append(marks["bare_painted"][-1] - marks["bare_input"][-1])
    return times


def main():
    harness = HttpsHarness([{"path": "/api/collections", "json": catalog()}])
    display = Display()
    home = fresh_home()
    wd = None
    try:
        wd = WebDriver(display, home, {"LANG": "C.UTF-8", "KEMRIT_TEST_NETWORK": logo_network(harness)})
        wd.wait_for_page()
        wd.execute("localStorage.setItem('kemrit.lang', 'zh')")
        wd.reload()
        wait(wd, "return !!document.querySelector('.sidebar-set')")
        painted, keystrokes, commits = [], [], []
        seen = set()
        for run in range(openings):
            count = len(wd.execute(MARKS)["painted"])
            wd.click("[aria-label='添加图标库']")
            wait(wd, f"return performance.getEntriesByName('kemrit-catalog-painted').length > {count}")
            marks = wd.execute(MARKS)
            painted.append(marks["painted"][-1] - marks["answer"][-1])
            if run == 0:
                # What the first opening shows; the look-ups it starts come within a moment.
                seen.update(wd.execute(ROWS_IN_VIEW))
                time.sleep(2)
                first_hosts = logo_hosts(harness)
                first_seen = set(seen)
            for key in "Icons 1":
                before = len(wd.execute(MARKS)["filtered"])
                wd.session_request("POST", f"/element/{wd.find(SEARCH)}/value", {"text": key})
                wait(wd, f"return performance.getEntriesByName('kemrit-catalog-filtered').length > {before}")
                marks = wd.execute(MARKS)
                keystrokes.append(marks["filtered"][-1] - marks["input"][-1])
                commits.append(marks["committed"][-1] - marks["input"][-1])
                seen.update(wd.execute(ROWS_IN_VIEW))
            wd.session_request("POST", f"/element/{wd.find(SEARCH)}/value", {"text": "\ue009a\ue000"})
            wd.session_request("POST", f"/element/{wd.find(SEARCH)}/value", {"text": "\ue003"})
            wd.click("[aria-label='关闭图标库目录']")
            wait(wd, "return !document.querySelector('[role=dialog]')")
        floor = bare_keystrokes(wd, len(keystrokes))
        time.sleep(1)
        hosts = logo_hosts(harness)
        seen_hosts = {f"{prefix}.kemrit.test" for prefix in seen}
        print(f"catalog dialog, {ENTRIES} entries: answer to painted rows {statistics.median(painted):.0f} ms "
              f"(max {max(painted):.0f} ms, {len(painted)} openings; target 300 ms)")
        print(f"catalog dialog, filter keystroke to filtered list: in the page {statistics.median(commits):.1f} ms "
              f"(max {max(commits):.1f} ms), painted {statistics.median(keystrokes):.1f} ms (max {max(keystrokes):.1f} ms), "
              f"{len(keystrokes)} keystrokes; target 16 ms")
        print(f"baseline, keystroke into a bare input of the same page to its next painted frame: "
              f"{statistics.median(floor):.1f} ms (max {max(floor):.1f} ms), {len(floor)} keystrokes")
        print(f"catalog dialog, logo look-ups started: first opening {len(first_hosts)} for {len(first_seen)} rows "
              f"in view; all openings and filters {len(hosts)} for {len(seen)} rows ever in view; "
              f"{len(hosts - seen_hosts)} for rows never in view (target 0)")
    finally:
        if wd:
            wd.close()
        display.close()
        harness.close()
        remove_tree(home)


if __name__ == "__main__":
    main()
