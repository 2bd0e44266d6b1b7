"""The illustrations view in the real application, driven through WebDriver on
a private Xvfb display: the 471 drawings of the page's catalog, then the same
with 471 imported drawings (about 5 KB each, in five series) beside them.

Rail to first page: from the click on the rail's illustrations button (the
view is created afresh each time) to the frame after every card in view has
its image decoded. Target: 700 ms.

Keystroke to filtered grid: queries typed into the search field key by key,
as a person types them (a query that does not extend the one shown is typed
over it, an empty one deleted); each keystroke from its input event to the
end of the frame that shows the filtered cards. Target: 50 ms.

Import: 100 SVG files of about 50 KB each, handed to the page's file input;
from the click on "确认导入" (the page's check of every file, the native
import, the list read again) to the frame that shows the notice. Target: 4 s.

The machine may be shared: each line also gives the CPU time the application
and its web processes spent, and the run prints the load average.
    python3 bench/illustrations.py [BUILD_DIR] [RUNS]"""

import json
import os
import random
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build"))
os.environ["KEMRIT_BUILD_DIR"] = build
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10

from desktop_support import Display, WebDriver, data_dir, fresh_home, remove_tree  # noqa: E402

RAIL = "nav.workspace-rail button[aria-label^='{}']"

# Clicks the rail's illustrations button and answers the milliseconds to the
# frame after the first page's images in view are decoded.
RAIL_TO_PAGE = """
const done = arguments[arguments.length - 1];
const start = performance.now();
document.querySelector(arguments[0]).click();
const check = () => {
  const area = document.querySelector('.illustration-scroll');
  const cards = [...document.querySelectorAll('.illustration-card')];
  if (!area || cards.length === 0) return requestAnimationFrame(check);
  const bottom = area.getBoundingClientRect().bottom;
  const images = cards.filter((c) => c.getBoundingClientRect().top < bottom).map((c) => c.querySelector('img'));
  if (!images.every((i) => i.complete && i.naturalWidth > 0)) return requestAnimationFrame(check);
  Promise.all(images.map((i) => i.decode().catch(() => {}))).then(() =>
    requestAnimationFrame((t) => done({ ms: t - start, cards: cards.length })));
};
requestAnimationFrame(check);
"""

SEARCH = "input[aria-label='搜索插画']"

# Records the keystrokes typed into the search field: each from its input
# event (the event's own time, so the page's handling of it counts) to the end
# of the first frame whose field holds the text typed (a task queued from that
# frame's animation callback runs once the frame is laid out and painted); the
# grid and its total are rendered with the field. Listening in the bubbling
# phase, after the page's own listener, it changes nothing of how the page
# handles the event.
RECORDER = """
if (window.__keystrokes) return;
const selector = arguments[0];
const record = (window.__keystrokes = { expected: null, samples: [] });
window.addEventListener('input', (event) => {
  const field = document.querySelector(selector);
  if (event.target !== field || record.expected === null) return;
  const [expected, start] = [record.expected, event.timeStamp];
  record.expected = null;
  let frames = 0;
  const check = (t) => {
    frames += 1;
    const value = document.querySelector(selector)?.value;
    if (value === expected) {
      const painted = new MessageChannel();
      painted.port1.onmessage = () => record.samples.push({ ms: performance.now() - start, frames });
      return painted.port2.postMessage(0);
    }
    if (t - start > 10000) return record.samples.push({ error: `the field holds ${JSON.stringify(value)} after ${frames} frames` });
    requestAnimationFrame(check);
  };
  requestAnimationFrame(check);
});
"""

# The next sample, once its frame has come.
NEXT_SAMPLE = """
const [count, done] = [arguments[0], arguments[arguments.length - 1]];
const wait = () => (window.__keystrokes.samples.length > count ? done(window.__keystrokes.samples[count]) : requestAnimationFrame(wait));
wait();
"""

SELECT_ALL = "\ue009a\ue000"
BACKSPACE = "\ue003"


def keystrokes(queries):
    """The keys that type each query in turn, as (keys, field text after them,
    measured): one character added is one keystroke; another text is selected
    and typed over; an empty one is selected and deleted."""
    shown = ""
    for query in queries:
        if query == shown:
            continue
        if query.startswith(shown):
            typed = query[len(shown):]
        else:
            yield SELECT_ALL, shown, False
            if query == "":
                yield BACKSPACE, "", True
            typed = query
        for i, char in enumerate(typed):
            yield char, query[: len(query) - len(typed) + i + 1], True
        shown = query

CONFIRM = """
const done = arguments[arguments.length - 1];
const button = [...document.querySelectorAll('dialog[open] button')].find((b) => b.textContent === '确认导入');
const start = performance.now();
button.click();
const check = (t) => {
  const notice = document.querySelector('.illustrations-notice')?.textContent ?? '';
  if (!notice.startsWith('已导入')) return requestAnimationFrame(check);
  done({ ms: t - start, notice, banner: document.querySelector('.illustrations-main [role=alert] .error-text')?.textContent ?? '' });
};
requestAnimationFrame(check);
"""

QUERIES = ["人", "人物", "咖", "咖啡", "c", "co", "cof", "coffee", "4", "40", "404", "r", "re", "reading", "travel", "旅行", ""]


def drawing(rng, target_bytes=50_000):
    """An SVG of about `target_bytes`: paths in a few colours."""
    colours = ["#287755", "#2563eb", "#f2c14e", "#d93f0b", "#242725"]
    parts = ['<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 300">']
    size = len(parts[0])
    while size < target_bytes:
        points = " ".join(f"{rng.randint(0, 400)},{rng.randint(0, 300)}" for _ in range(12))
        part = f'<path d="M{points}z" fill="{rng.choice(colours)}" opacity="0.{rng.randint(2, 9)}"/>'
        parts.append(part)
        size += len(part)
    parts.append("</svg>")
    return "".join(parts)


def write_files(folder, count, seed):
    rng = random.Random(seed)
    os.makedirs(folder, exist_ok=True)
    paths = []
    for i in range(count):
        path = os.path.join(folder, f"drawing-{seed}-{i:03}.svg")
        with open(path, "w", encoding="utf-8") as f:
            f.write(drawing(rng))
        paths.append(path)
    return paths


def descendants(pid):
    """The process and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def cpu_ms(wd):
    """CPU time so far of the application and its web processes: a figure the
    machine's other load does not stretch."""
    total = 0
    for pid in descendants(wd.driver.pid):
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])
    return total * 1000 / os.sysconf("SC_CLK_TCK")


def percentile(values, p):
    ordered = sorted(values)
    return ordered[max(0, min(len(ordered) - 1, round(p / 100 * len(ordered) + 0.5) - 1))]


def spread(values):
    return f"median {statistics.median(values):.1f} ms, p95 {percentile(values, 95):.1f} ms, max {max(values):.1f} ms"


def seed_imports(home, count):
    """`count` imported drawings of about 5 KB, through the driver in batches of 100."""
    rng = random.Random(7)
    db = os.path.join(data_dir(home), "icons.sqlite")
    lines = []
    for batch in range(0, count, 100):
        items = []
        for i in range(batch, min(count, batch + 100)):
            name = f"{i:064x}"
            items.append({"id": f"imported/{name}", "name": name, "title": f"导入 {i}", "svg": drawing(rng, 5000),
                          "viewBox": "0 0 400 300", "collection": f"系列 {i % 5}"})
        lines.append(json.dumps({"id": batch, "cmd": "import_illustrations", "args": {"items": items}}))
    done = subprocess.run([os.path.join(build, "kemrit-driver"), db], input="\n".join(lines) + "\n",
                          capture_output=True, text=True, timeout=300, check=True)
    added = sum(json.loads(line)["ok"] for line in done.stdout.splitlines() if line.strip())
    if added != count:
        raise RuntimeError(f"seeded {added} of {count} imports: {done.stdout[:300]}")


def measure_view(wd, label):
    samples = []
    cpu = cpu_ms(wd)
    for _ in range(runs):
        wd.execute(f"document.querySelector(\"{RAIL.format('图标库')}\").click()")
        wd.wait_js("return !document.querySelector('.illustration-scroll')")
        samples.append(wd.execute_async(RAIL_TO_PAGE, RAIL.format("插画库"), timeout=60))
    cpu = (cpu_ms(wd) - cpu) / runs
    print(f"rail to first page, {label} ({samples[0]['cards']} cards a page, {runs} runs): "
          f"{spread([s['ms'] for s in samples])} (target 700 ms); CPU {cpu:.0f} ms a visit, the icons view's included")
    wd.execute(RECORDER, SEARCH)
    field = wd.find(SEARCH)
    keys = []
    cpu = cpu_ms(wd)
    for text, expected, measured in keystrokes(QUERIES * 2):
        if measured:
            wd.execute("window.__keystrokes.expected = arguments[0]", expected)
        wd.session_request("POST", f"/element/{field}/value", {"text": text})
        if not measured:
            continue
        answer = wd.execute_async(NEXT_SAMPLE, len(keys), timeout=60)
        if "error" in answer:
            raise RuntimeError(f"typing {expected!r}: {answer['error']}")
        keys.append(answer["ms"])
    cpu = (cpu_ms(wd) - cpu) / len(keys)
    print(f"keystroke to filtered grid, {label} ({len(keys)} keystrokes): {spread(keys)} (target 50 ms); "
          f"CPU {cpu:.0f} ms a keystroke")


def measure_import(wd, folder):
    samples = []
    cpus = []
    for run in range(3):
        paths = write_files(os.path.join(folder, f"run-{run}"), 100, seed=run)
        size = sum(os.path.getsize(p) for p in paths)
        field = wd.find(".illustrations-file-input")
        wd.session_request("POST", f"/element/{field}/value", {"text": "\n".join(paths)})
        wd.wait_js("return !!document.querySelector('dialog[open]')")
        cpu = cpu_ms(wd)
        answer = wd.execute_async(CONFIRM, timeout=120)
        cpus.append(cpu_ms(wd) - cpu)
        if not answer["notice"].startswith("已导入 100 幅") or answer["banner"]:
            raise RuntimeError(f"import failed: {answer}")
        samples.append(answer["ms"])
        wd.wait_js("return !document.querySelector('.illustrations-notice')")
    print(f"import of 100 files ({size / 100 / 1000:.0f} KB each), {len(samples)} runs: {spread(samples)} (target 4000 ms); "
          f"CPU {statistics.median(cpus):.0f} ms an import (median)")


def session(display, home):
    wd = WebDriver(display, home, {"LANG": "C.UTF-8"})
    wd.wait_for_page(timeout=120)
    wd.execute("localStorage.setItem('kemrit.lang', 'zh')")
    wd.reload()
    # A first visit loads the catalog's files once, as any later one finds them.
    wd.execute_async(RAIL_TO_PAGE, RAIL.format("插画库"), timeout=60)
    return wd


def main():
    display = Display()
    homes = [fresh_home(), fresh_home()]
    scratch = tempfile.mkdtemp(prefix="kemrit-bench-illustrations-")
    print("load average at start: {:.1f} {:.1f} {:.1f} on {} processors".format(*os.getloadavg(), os.cpu_count()))
    try:
        wd = session(display, homes[0])
        try:
            measure_view(wd, "catalog (471)")
            measure_import(wd, scratch)
        finally:
            wd.close()
        os.makedirs(data_dir(homes[1]))
        seed_imports(homes[1], 471)
        wd = session(display, homes[1])
        try:
            measure_view(wd, "catalog and 471 imports")
        finally:
            wd.close()
    finally:
        display.close()
        for home in homes:
            remove_tree(home)
        remove_tree(scratch)
        print("load average at end: {:.1f} {:.1f} {:.1f}".format(*os.getloadavg()))


if __name__ == "__main__":
    main()
