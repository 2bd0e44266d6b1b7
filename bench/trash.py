"""The trash screen in the real application, driven through WebDriver on a
private Xvfb display, with 50 removed icon sets (installed from small
fixture documents with kemrit-dbtool, 60 icons each) and 200 hidden
illustrations of the catalog.

Opening: from the click on the rail's "回收站" (the click event as the page
receives it) to the frame that paints the loaded lists (the
"kemrit-trash-painted" mark: the first screenful of entries; the rest follow
in the next frames). Target: at most 300 ms.

Set preview: from the answer of `removed_library_preview` reaching the page
("kemrit-trash-preview-answered") to the frame in which all 48 icons are
decoded and painted ("kemrit-trash-preview-painted"); a different set each
run. Target: at most 100 ms. The click to that frame is printed beside it.

Baselines measured in the same run, before the trash is filled: opening the
empty trash, and the preview of a set of one icon; the ratios of the medians
show what the 250 entries and the 48 icons add to the frame's own cost on
this machine.
    python3 bench/trash.py [BUILD_DIR] [RUNS]"""

import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
os.environ["KEMRIT_BUILD_DIR"] = build
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 20

from desktop_support import Display, WebDriver, data_dir, fresh_home, remove_tree  # noqa: E402

SETS = 50
ICONS_PER_SET = 60
HIDDEN = 200

# Remembers when the page receives the next click on the trash entry.
ARM_CLICK = """
window.__trash_clicked = null;
document.addEventListener('click', (event) => {
  if (event.target.closest('nav.workspace-rail button[aria-label^="回收站"]')) window.__trash_clicked = performance.now();
}, { capture: true, once: true });
return performance.getEntriesByName(arguments[0]).length;
"""

# The newest mark of a name once there are more than `before`, with the click time.
NEW_MARK = """
const marks = performance.getEntriesByName(arguments[0]);
if (marks.length <= arguments[1]) return null;
const last = (name) => performance.getEntriesByName(name).pop().startTime;
return { at: marks[marks.length - 1].startTime, clicked: window.__trash_clicked,
         opened: last('kemrit-trash-opened'), answered: last('kemrit-trash-lists-answered') };
"""

PREVIEW_TIMES = """
const answered = performance.getEntriesByName('kemrit-trash-preview-answered');
const painted = performance.getEntriesByName('kemrit-trash-preview-painted');
if (painted.length <= arguments[0] || answered.length <= arguments[0]) return null;
const p = painted[painted.length - 1];
return { answered: answered[answered.length - 1].startTime, painted: p.startTime, icons: p.detail,
         shown: document.querySelectorAll('.trash-preview-icons img').length };
"""


def icon_document(i, prefix=None, count=ICONS_PER_SET):
    prefix = prefix or f"bench-set-{i:02d}"
    return {"prefix": prefix, "info": {"name": prefix.replace("-", " ").title(), "license": {"title": "MIT"}},
            "width": 24, "height": 24,
            "icons": {f"glyph-{j:03d}": {"body": '<path fill="none" stroke="currentColor" stroke-width="2"'
                                                 f' d="M{4 + (i + j) % 8} 12h{16 - (i + j) % 8}M12 4v16"/>'}
                      for j in range(count)}}


def driver(db, calls):
    lines = "".join(json.dumps({"id": n, "cmd": cmd, "args": args}) + "\n" for n, (cmd, args) in enumerate(calls))
    done = subprocess.run([os.path.join(build, "kemrit-driver"), db], input=lines,
                          capture_output=True, text=True, check=True, timeout=300)
    failed = [line for line in done.stdout.splitlines() if '"err"' in line]
    if failed:
        raise RuntimeError(f"seeding failed: {failed[:3]}")


def install_removed(db, scratch, documents):
    """Installs the documents with kemrit-dbtool and moves the sets to the trash."""
    for document in documents:
        path = os.path.join(scratch, document["prefix"] + ".json")
        with open(path, "w") as f:
            json.dump(document, f)
        subprocess.run([os.path.join(build, "kemrit-dbtool"), db, "install", path], check=True, capture_output=True)
    driver(db, [("remove_library", {"prefix": document["prefix"]}) for document in documents])


def seed(db, scratch, catalog_ids):
    install_removed(db, scratch, [icon_document(i) for i in range(SETS)])
    driver(db, [("remove_illustration", {"id": item}) for item in catalog_ids[:HIDDEN]])


def wait(wd, script, *args, timeout=60):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = wd.execute(script, *args)
        if value:
            return value
        time.sleep(0.005)
    raise RuntimeError(f"timed out: {script.strip()[:80]}")


def percentile(values, p):
    ordered = sorted(values)
    return ordered[max(0, min(len(ordered) - 1, round(p / 100 * len(ordered) + 0.5) - 1))]


def spread(values):
    return f"median {statistics.median(values):.1f} ms, p95 {percentile(values, 95):.1f} ms, max {max(values):.1f} ms"


def openings(wd, count):
    """Rail click to painted lists, and the two parts before it, over `count`
    openings after two that warm the page's and SQLite's caches."""
    total, mounted, lists = [], [], []
    for _ in range(count + 2):
        wd.click('nav.workspace-rail button[aria-label^="图标库"]')
        wait(wd, "return !document.querySelector('.trash-main')")
        before = wd.execute(ARM_CLICK, "kemrit-trash-painted")
        wd.click('nav.workspace-rail button[aria-label^="回收站"]')
        got = wait(wd, NEW_MARK, "kemrit-trash-painted", before)
        total.append(got["at"] - got["clicked"])
        mounted.append(got["opened"] - got["clicked"])
        lists.append(got["answered"] - got["opened"])
    return total[2:], mounted[2:], lists[2:]


def previews(wd, prefixes, count):
    """Answer to painted icons, and click to painted icons, over `count`
    previews (after two more that warm the caches)."""
    answer_to_paint, click_to_paint = [], []
    for i in range(count + 2):
        before = wd.execute("return performance.getEntriesByName('kemrit-trash-preview-painted').length")
        clicked = wd.execute("return performance.now()")
        wd.click(f'.trash-main [data-key="icon:{prefixes[i % len(prefixes)]}"]')
        got = wait(wd, PREVIEW_TIMES, before)
        answer_to_paint.append(got["painted"] - got["answered"])
        click_to_paint.append(got["painted"] - clicked)
        wd.click("dialog[open] [aria-label='关闭弹窗']")
        wait(wd, "return !document.querySelector('dialog[open]')")
        shown = got["shown"]
    return answer_to_paint[2:], click_to_paint[2:], shown


def main():
    display = Display()
    home = fresh_home()
    scratch = tempfile.mkdtemp(prefix="kemrit-bench-trash-")
    wd = None
    try:
        wd = WebDriver(display, home, {"LANG": "C.UTF-8"})
        wd.wait_for_page()
        catalog_ids = wd.execute_async("const done = arguments[arguments.length - 1];"
                                       "fetch('/illustrations/catalog.json').then((r) => r.json())"
                                       ".then((c) => done(c.items.map((i) => i.id)))")
        db = os.path.join(data_dir(home), "icons.sqlite")
        wd.execute("localStorage.setItem('kemrit.lang', 'zh')")
        wd.reload()

        # Baselines of the same run: the empty trash, and a set of one icon.
        empty, _, _ = openings(wd, runs)
        install_removed(db, scratch, [icon_document(0, "bench-one", 1)])
        wd.reload()
        openings(wd, 0)
        one, _, _ = previews(wd, ["bench-one"], runs)
        driver(db, [("purge_library", {"prefix": "bench-one"})])

        seed(db, scratch, catalog_ids)
        wd.reload()
        total, mounted, lists = openings(wd, runs)
        # The rest of the entries follows the first screenful within a few frames.
        wait(wd, "return !document.querySelector('.trash-main [aria-busy=true]')")
        shown = wd.execute("return [document.querySelectorAll('.trash-main .trash-row').length,"
                           " document.querySelectorAll('.trash-main .trash-card').length]")
        if shown != [SETS, HIDDEN]:
            raise RuntimeError(f"the trash shows {shown}, not {SETS} sets and {HIDDEN} illustrations")
        print(f"load average over the last minute: {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors")
        print(f"trash opening ({SETS} removed sets, {HIDDEN} hidden illustrations, {len(total)} runs): "
              f"rail click to painted lists {spread(total)} (target 300 ms)")
        print(f"  of which click to the view mounted (the icons view leaves): {spread(mounted)}")
        print(f"  of which the four lists (three commands and the catalog file): {spread(lists)}")
        print(f"  baseline, the empty trash in the same run: {spread(empty)}; "
              f"ratio of medians {statistics.median(total) / statistics.median(empty):.2f}")

        answer, click, icons = previews(wd, [f"bench-set-{i:02d}" for i in range(SETS)], runs)
        if icons != 48:
            raise RuntimeError(f"the preview shows {icons} icons, not 48")
        print(f"set preview ({len(answer)} sets): answer to 48 icons painted {spread(answer)} (target 100 ms)")
        print(f"  click to 48 icons painted (after a WebDriver round trip): {spread(click)}")
        print(f"  baseline, a set of one icon in the same run: answer to painted {spread(one)}; "
              f"ratio of medians {statistics.median(answer) / statistics.median(one):.2f}")
    finally:
        if wd:
            wd.close()
        display.close()
        remove_tree(home)
        remove_tree(scratch)


if __name__ == "__main__":
    main()
