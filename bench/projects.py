"""The projects screen in the real application, driven through WebDriver on a
private Xvfb display:
  - a project of 500 icon assets, from the click on its row to its page laid
    out and painted (the page's "kemrit-project-painted" mark); target 500 ms;
  - a PNG export of 200 assets at 256 px, from the folder picked in the real
    GTK dialog to the last file written; target 15 s.
    python3 bench/projects.py [BUILD_DIR] [RUNS]"""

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
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5

from desktop_support import (Display, WebDriver, answer_folder_picker, data_dir, fresh_home,  # noqa: E402
                             remove_tree, wait_for)

DRIVER = os.path.join(build, "kemrit-driver")
SVG_NS = "http://www.w3.org/2000/svg"


def driver(db, calls):
    """Runs the calls through the driver (side by side) and answers them in order."""
    lines = "".join(json.dumps({"id": i, "cmd": cmd, "args": args}) + "\n" for i, (cmd, args) in enumerate(calls))
    done = subprocess.run([DRIVER, db], input=lines, capture_output=True, text=True, timeout=600, check=True)
    answers = sorted((json.loads(line) for line in done.stdout.splitlines() if line.strip()), key=lambda a: a["id"])
    failed = [a for a in answers if "err" in a]
    if failed:
        raise RuntimeError(f"driver: {failed[0]}")
    return [a["ok"] for a in answers]


def seed(db, name, icons):
    """A project holding one asset per icon, its SVG as the detail panel builds it."""
    [project] = driver(db, [("project_create", {"name": name})])
    for start in range(0, len(icons), 50):
        add(db, project, icons[start:start + 50])
    return project


def add(db, project, icons):
    driver(db, [("project_add", {"project": project, "asset": {
        "key": f"icon:{icon['library']}/{icon['name']}",
        "title": icon["name"],
        "kind": "icon",
        "svg": f'<svg xmlns="{SVG_NS}" viewBox="0 0 {icon["width"]} {icon["height"]}" width="48" height="48" '
               f'fill="#242725" color="#242725">{icon["body"]}</svg>',
        "license": icon["license"],
        "source": icon["libraryName"],
    }}) for icon in icons])


def wait_js(wd, script, *args, timeout=60):
    value = wait_for(lambda: wd.execute(script, *args), timeout=timeout, step=0.005)
    if not value:
        raise RuntimeError(f"timed out: {script}")
    return value


def open_page(wd, project):
    """Milliseconds from the click on the project's row to its page painted."""
    wd.execute("performance.clearMarks();"
               "document.addEventListener('click', () => performance.mark('bench-click'), { capture: true, once: true });")
    wd.click(f".project-open[data-project-id='{project}']")
    wait_js(wd, "return performance.getEntriesByName('kemrit-project-painted').length > 0")
    took = wd.execute("return performance.getEntriesByName('kemrit-project-painted')[0].startTime"
                      " - performance.getEntriesByName('bench-click')[0].startTime")
    cards = wd.execute("return parseInt(document.querySelector('.project-count').textContent, 10)")
    wd.click("[aria-label='返回项目列表']")
    wait_js(wd, "return !!document.querySelector('.project-open')")
    return took, cards


def main():
    display = Display()
    home = fresh_home()
    out = tempfile.mkdtemp(prefix="kemrit-bench-projects-")
    try:
        wd = WebDriver(display, home, {"LANG": "C.UTF-8"})
        wd.wait_for_page()
        wd.execute("localStorage.setItem('kemrit.lang', 'zh')")
        db = os.path.join(data_dir(home), "icons.sqlite")
        # Answered once the setup step (the built-in sets) is done.
        wd.invoke("libraries")
        icons = driver(db, [("search", {"query": "", "library": None, "favorites": False, "page": 0,
                                        "style": "all", "pageSize": 500})])[0]["items"]
        big = seed(db, "五百项", icons[:500])
        png = seed(db, "导出两百项", icons[:200])
        wd.reload()
        wd.click("nav.workspace-rail button[aria-label^='项目素材夹']")
        wait_js(wd, "return !!document.querySelector('.project-open')")

        open_page(wd, big)  # warm-up
        samples = [open_page(wd, big) for _ in range(runs)]
        times = [t for t, _ in samples]
        print(f"project page, {samples[0][1]} assets, click to painted: median {statistics.median(times):.0f} ms, "
              f"max {max(times):.0f} ms over {runs} runs (target 500 ms)")

        wd.click(f".project-open[data-project-id='{png}']")
        wait_js(wd, "return document.querySelector('.project-count')?.textContent === '200 项素材'")
        wd.execute("[...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '批量导出').click()")
        wait_js(wd, "return !!document.querySelector('dialog[open] input[value=png]')")
        wd.click("dialog[open] input[name=batch-format][value=png]")
        wd.click("dialog[open] input[name=batch-size][value='256']")
        wd.click("dialog[open] button.primary-button")
        if not answer_folder_picker(display, "导出「导出两百项」素材", out):
            raise RuntimeError("the folder picker did not answer")
        picked = time.monotonic()
        wait_js(wd, "return document.querySelector('.project-status')?.textContent === '已导出 200 个 PNG 素材'",
                timeout=300)
        took = time.monotonic() - picked
        written = [f for f in os.listdir(out) if f.endswith(".png")]
        print(f"batch export, {len(written)} PNG files at 256 px: {took:.2f} s from the folder picked "
              f"({took * 1000 / max(1, len(written)):.1f} ms a file; target 15 s)")
        wd.close()
    finally:
        display.close()
        remove_tree(home)
        remove_tree(out)


if __name__ == "__main__":
    main()
