"""The page in the real application, driven through WebDriver on a private
Xvfb display, with the six built-in icon sets.

Start-up: milliseconds from process start to the window shown, the page
loaded (its load event), the frame's first paint (the "kemrit-frame-painted"
mark) and the grid's first paint (the first "kemrit-grid-painted" mark: the
frame in which the first card shows its image), on a first start (fresh HOME)
and on later starts of the same HOME. Targets on later starts: the frame
painted at most 150 ms after the page has loaded, the grid at most 300 ms
after the window was shown.

The same later start without WebDriver, as a person starts Kemrit: a WebDriver
session loads the page a second time in a view of its own (its figures above
include that second load), while the application's own window shows a page
that began loading before the window was made. So the screen itself is
watched: milliseconds from the window being shown to the first pixels of the
first card's icon on the display (read with XGetImage every millisecond or
so, at the place a WebDriver session of the same window finds that icon).

Query to grid: about 40 fixed queries (Chinese, pinyin, English, blank, one
letter) typed into the search field; from the page sending `search` for the
committed query ("kemrit-search-sent") to the frame where the answer's first
card shows its image, and from the keystroke to that frame (which includes
the 120 ms pause). Target: p95 at most 100 ms.

Scrolling: the set `ic` with a blank query, every page scrolled top to bottom
at a steady speed, then the next page; frame intervals from
requestAnimationFrame. Target: p95 at most 16.7 ms; frames over 33 ms counted.
    python3 bench/page.py [BUILD_DIR] [RUNS] [SCROLL_PAGES]"""

import ctypes
import ctypes.util
import os
import signal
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
scroll_pages = int(sys.argv[3]) if len(sys.argv) > 3 else 0  # 0: every page

from desktop_support import VELLOX, Display, WebDriver, fresh_home, remove_tree, visible_windows  # noqa: E402

PAGE_TIMES = """
const navigation = performance.getEntriesByType('navigation')[0];
const painted = performance.getEntriesByName('kemrit-frame-painted')[0];
const grid = performance.getEntriesByName('kemrit-grid-painted')[0];
if (!navigation || navigation.loadEventEnd === 0 || !painted || !grid) return null;
return { origin: performance.timeOrigin, loaded: navigation.loadEventEnd, painted: painted.startTime, grid: grid.startTime };
"""

QUERIES = [
    "首页", "shouye", "home", "", "用户", "yonghu", "user", "a", "箭头", "jiantou", "arrow left", "", "设置", "shezhi",
    "settings", "x", "删除", "shanchu", "trash", "", "购物车", "gouwuche", "cart", "s", "文件夹", "wenjianjia", "folder",
    "", "搜索", "sousuo", "search", "日历", "calendar", "消息", "mail", "图片", "image", "下载", "download", "编辑", "edit",
]

# Types one query as a keystroke would and answers the two times of its answer;
# an answer without cards answers `empty`, and a step that does not come
# within 20 s answers which one it was (rather than the session's script
# timeout, which names nothing).
TYPE_QUERY = """
const [query, done] = [arguments[0], arguments[arguments.length - 1]];
const input = document.querySelector("input[aria-label='搜索图标']");
const count = (name) => performance.getEntriesByName(name).length;
const before = count('kemrit-grid-painted');
const answers_before = count('kemrit-search-answered');
const sends_before = count('kemrit-search-sent');
const key = performance.now();
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, query);
input.dispatchEvent(new Event('input', { bubbles: true }));
const check = () => {
  const painted = performance.getEntriesByName('kemrit-grid-painted');
  if (painted.length <= before) {
    const answered = count('kemrit-search-answered') > answers_before;
    const footer = document.querySelector('.icons-footer')?.textContent ?? '';
    if (answered && !footer.includes('搜索中') && !document.querySelector('.icon-grid-scroll .icon-card-image')) {
      done({ empty: true });
    } else if (performance.now() - key > 20000) {
      done({ stalled: count('kemrit-search-sent') <= sends_before ? 'search never sent' : answered ? 'answer never painted' : 'search never answered' });
    } else {
      setTimeout(check, 10);
    }
    return;
  }
  const at = painted[painted.length - 1].startTime;
  const sent = performance.getEntriesByName('kemrit-search-sent').filter((m) => m.startTime <= at).pop();
  const answered = performance.getEntriesByName('kemrit-search-answered').filter((m) => m.startTime <= at).pop();
  done({ query: at - sent.startTime, key: at - key, answer: answered.startTime - sent.startTime });
};
setTimeout(check, 10);
"""

# Frame intervals of the same page standing still: the machine's own pace,
# printed beside the scrolling figures.
IDLE = """
const done = arguments[arguments.length - 1];
const intervals = [];
let last = null;
const frame = (t) => {
  if (last !== null) intervals.push(t - last);
  last = t;
  if (intervals.length < 120) requestAnimationFrame(frame);
  else done(intervals);
};
requestAnimationFrame(frame);
"""

# Scrolls every page of the grid top to bottom at `speed` px/ms and turns the
# pages; answers every frame interval meanwhile. The pager is looked up at
# every turn (the page may have drawn it anew); a turn whose page does not
# paint within 20 s answers `stalled`.
SCROLL = """
const [speed, limit, done] = [arguments[0], arguments[1], arguments[arguments.length - 1]];
const grid = document.querySelector('.icon-grid-scroll');
const intervals = [];
let last = null;
let page = 0;
let start = null;
let waiting = null;
let turned_at = null;
const pages = Number([...document.querySelectorAll('.pager [aria-label^="第 "]')].pop().textContent);
const total = limit > 0 ? Math.min(limit, pages) : pages;
const frame = (t) => {
  if (last !== null) intervals.push(t - last);
  last = t;
  if (waiting !== null) {
    if (performance.getEntriesByName('kemrit-grid-painted').length <= waiting) {
      if (t - turned_at > 20000) return done({ stalled: `page ${page + 1} never painted` });
      return requestAnimationFrame(frame);
    }
    waiting = null;
    start = t;
  }
  if (start === null) start = t;
  const bottom = grid.scrollHeight - grid.clientHeight;
  grid.scrollTop = Math.min(bottom, (t - start) * speed);
  // Scroll positions may be rounded: a pixel short of the end is the end.
  if (grid.scrollTop < bottom - 1) return requestAnimationFrame(frame);
  page += 1;
  if (page >= total) return done({ intervals, pages: total });
  const next = document.querySelector('.pager [aria-label="下一页"]');
  if (!next || next.disabled) return done({ stalled: `no enabled next-page button after page ${page}` });
  waiting = performance.getEntriesByName('kemrit-grid-painted').length;
  turned_at = t;
  next.click();
  requestAnimationFrame(frame);
};
requestAnimationFrame(frame);
"""


def wrapper(folder, start_file):
    """The binary WebDriver starts: notes the start time, then becomes vellox."""
    path = os.path.join(folder, "vellox-timed")
    with open(path, "w") as f:
        f.write(f'#!/bin/sh\ndate +%s%N > "{start_file}"\nexec "{os.path.join(build, "vellox")}" "$@"\n')
    os.chmod(path, 0o755)
    return path


def wait_windows_gone(display):
    while visible_windows(display):
        time.sleep(0.01)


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
        wait_windows_gone(display)
    with open(start_file) as f:
        start_ms = int(f.read()) / 1e6
    return {
        "window": shown["at"] / 1e6 - start_ms if "at" in shown else float("nan"),
        "navigation": times["origin"] - start_ms,
        "loaded": times["origin"] + times["loaded"] - start_ms,
        "painted": times["origin"] + times["painted"] - start_ms,
        "grid": times["origin"] + times["grid"] - start_ms,
    }


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the pixel layout.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """Reads small areas of an X display's root window."""

    def __init__(self, display):
        self.x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x11.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x11.XGetImage.restype = ctypes.POINTER(XImage)
        self.x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                       ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.x11.XFree.argtypes = [ctypes.c_void_p]
        self.x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.handle = self.x11.XOpenDisplay(display.name.encode())
        if not self.handle:
            raise RuntimeError(f"cannot open display {display.name}")
        self.root = self.x11.XDefaultRootWindow(self.handle)

    def pixels(self, x, y, w, h):
        """The area's pixels as (r, g, b) tuples, row by row."""
        image = self.x11.XGetImage(self.handle, self.root, x, y, w, h, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            return []
        try:
            ximage = image.contents
            if ximage.bits_per_pixel != 32:
                raise RuntimeError(f"{ximage.bits_per_pixel} bits per pixel: the bench reads 32")
            data = ctypes.string_at(ximage.data, ximage.bytes_per_line * ximage.height)
            return [(data[row * ximage.bytes_per_line + 4 * col + 2], data[row * ximage.bytes_per_line + 4 * col + 1],
                     data[row * ximage.bytes_per_line + 4 * col]) for row in range(h) for col in range(w)]
        finally:
            self.x11.XFree(ximage.data)
            self.x11.XFree(image)

    def close(self):
        self.x11.XCloseDisplay(self.handle)


def window_origin(display, window):
    out = subprocess.run(["xdotool", "getwindowgeometry", window], env=display.env(), capture_output=True,
                         text=True).stdout
    x, y = out.split("Position: ")[1].split(" ")[0].split(",")
    return int(x), int(y)


# The first card's icon on the display: its place in the page, moved by where
# the page sits on the screen (the window frame's place, then the window's
# own rows above the page: Kemrit's menu bar). Windows open at the display's
# origin here (no window manager), so that is also its place in the window.
FIRST_ICON = """
const image = document.querySelector('.icon-grid-scroll .icon-card-image');
if (!image) return null;
const r = image.getBoundingClientRect();
const left = window.screenX + window.outerWidth - window.innerWidth;
const top = window.screenY + window.outerHeight - window.innerHeight;
return { x: Math.round(left + r.left), y: Math.round(top + r.top), w: Math.round(r.width), h: Math.round(r.height) };
"""


def first_icon_place(display, home):
    """Where the first card's icon is in the window, found by a WebDriver
    session of the same HOME (the same stored layout and window)."""
    wd = WebDriver(display, home, {"LANG": "C.UTF-8"})
    try:
        wait_grid(wd)
        place = wd.execute(FIRST_ICON)
        if place is None:
            raise RuntimeError("no card in the grid")
        ox, oy = window_origin(display, visible_windows(display)[0])
        return dict(place, x=place["x"] - ox, y=place["y"] - oy)
    finally:
        wd.close()
        wait_windows_gone(display)


def inked(pixels):
    """True once the area holds more than its background: a pixel far from
    the colour of its first one (the icon's ink on the card)."""
    if not pixels:
        return False
    r0, g0, b0 = pixels[0]
    return any(abs(r - r0) + abs(g - g0) + abs(b - b0) > 120 for r, g, b in pixels)


def screen_start(display, home, screen, place):
    """One start without WebDriver: ms from the window shown to the first
    card's icon on the display."""
    app = subprocess.Popen([VELLOX], env=display.env(HOME=home, LANG="C.UTF-8"), stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        deadline = time.time() + 60
        windows = []
        while not windows:
            if time.time() > deadline:
                raise RuntimeError("the window was never shown")
            windows = visible_windows(display)
            if not windows:
                time.sleep(0.002)
        shown = time.perf_counter()
        ox, oy = window_origin(display, windows[0])
        area = (ox + place["x"], oy + place["y"], place["w"], place["h"])
        while not inked(screen.pixels(*area)):
            if time.time() > deadline:
                raise RuntimeError("the first icon never showed on the screen")
            time.sleep(0.001)
        return (time.perf_counter() - shown) * 1000
    finally:
        os.killpg(app.pid, signal.SIGTERM)
        app.wait(timeout=30)
        wait_windows_gone(display)


def line(label, samples):
    pick = {key: statistics.median(s[key] for s in samples) for key in ("window", "loaded", "painted", "grid")}
    after = statistics.median(s["painted"] - s["loaded"] for s in samples)
    grid_after = statistics.median(s["grid"] - s["window"] for s in samples)
    print(f"page start, {label}: window shown {pick['window']:.0f} ms, page loaded {pick['loaded']:.0f} ms, "
          f"frame painted {pick['painted']:.0f} ms ({after:+.0f} ms after load), "
          f"grid painted {pick['grid']:.0f} ms ({grid_after:+.0f} ms after the window was shown)")
    # Under WebDriver the session's own view loads the page again after the
    # first window is shown; the page's part is timed from its navigation.
    navigation = statistics.median(s["navigation"] - s["window"] for s in samples)
    grid_page = statistics.median(s["grid"] - s["navigation"] for s in samples)
    print(f"page start, {label}: the session's page began loading {navigation:+.0f} ms after the window was shown; "
          f"grid painted {grid_page:.0f} ms after that")


def percentile(values, p):
    ordered = sorted(values)
    return ordered[max(0, min(len(ordered) - 1, round(p / 100 * len(ordered) + 0.5) - 1))]


def spread(values):
    return f"median {statistics.median(values):.1f} ms, p95 {percentile(values, 95):.1f} ms, max {max(values):.1f} ms"


def wait_grid(wd):
    deadline = time.time() + 60
    while time.time() < deadline:
        if wd.execute("return performance.getEntriesByName('kemrit-grid-painted').length > 0"
                      " && !document.querySelector('.icons-footer').textContent.includes('搜索中')"):
            return
        time.sleep(0.05)
    raise RuntimeError("the grid never painted")


def type_query(wd, query):
    answer = wd.execute_async(TYPE_QUERY, query, timeout=60)
    if "stalled" in answer:
        raise RuntimeError(f"query {query!r}: {answer['stalled']}")
    return answer


def interactions(display, home):
    """Queries and scrolling in one session on the seeded HOME."""
    wd = WebDriver(display, home, {"LANG": "C.UTF-8"})
    try:
        wd.execute("localStorage.setItem('kemrit.lang', 'zh')")
        wd.reload()
        wait_grid(wd)
        # A first pass warms the page's and SQLite's caches as a working day would.
        for query in QUERIES[:3]:
            type_query(wd, query)
        answers = [(query, type_query(wd, query)) for query in QUERIES]
        samples = [answer for _, answer in answers if not answer.get("empty")]
        empty = [query for query, answer in answers if answer.get("empty")]
        if empty:
            print(f"queries answered without cards (left out): {', '.join(repr(q) for q in empty)}")
        query = [s["query"] for s in samples]
        key = [s["key"] for s in samples]
        print(f"query to grid ({len(query)} queries): {spread(query)} (target p95 100 ms)")
        print(f"keystroke to paint ({len(key)} queries, with the 120 ms pause): {spread(key)}")
        answer = [s["answer"] for s in samples]
        print(f"  of which the answer of `search` (native side and bridge): {spread(answer)}")

        type_query(wd, "")
        before = wd.execute("return performance.getEntriesByName('kemrit-grid-painted').length")
        wd.execute("document.querySelector('.sidebar-set[data-prefix=\"ic\"]').click()")
        deadline = time.time() + 60
        while wd.execute("return performance.getEntriesByName('kemrit-grid-painted').length") <= before:
            if time.time() > deadline:
                raise RuntimeError("the set ic never painted")
            time.sleep(0.05)
        wait_grid(wd)
        total = wd.execute("return document.querySelector('.icons-total').textContent")
        # The session's own script timeout (30 s) would end the scroll.
        wd.session_request("POST", "/timeouts", {"script": 600_000})
        idle = wd.execute_async(IDLE, timeout=600)
        print(f"standing still (baseline, {len(idle)} frames): frame interval {spread(idle)}")
        scrolled = wd.execute_async(SCROLL, 3.0, scroll_pages, timeout=600)
        if "stalled" in scrolled:
            raise RuntimeError(f"scrolling ic: {scrolled['stalled']}")
        intervals = scrolled["intervals"]
        slow = sum(1 for v in intervals if v > 33)
        print(f"scrolling ic ({total}, {scrolled['pages']} pages at 3 px/ms, {len(intervals)} frames): "
              f"frame interval {spread(intervals)}; {slow} frames over 33 ms (target p95 16.7 ms)")
    finally:
        wd.close()


def main():
    # Without a GPU render node the web views paint on the CPU (see the
    # window's acceleration policy): the figures belong to that way of drawing.
    gpu = os.path.isdir("/dev/dri") and any(name.startswith("renderD") for name in os.listdir("/dev/dri"))
    print(f"drawing: {'composited through the GPU' if gpu else 'painted on the CPU (no GPU render node)'}")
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
        worst = max(s["grid"] - s["window"] for s in later)
        print(f"page start, later: grid painted at most {worst:.0f} ms after the window was shown (target 300 ms)")
        place = first_icon_place(display, home)
        screen = Screen(display)
        try:
            on_screen = [screen_start(display, home, screen, place) for _ in range(runs)]
        finally:
            screen.close()
        print(f"page start without WebDriver, later ({runs} starts): first icon on the screen after the window was "
              f"shown: {spread(on_screen)} (target 300 ms)")
        interactions(display, home)
    finally:
        display.close()
        remove_tree(home)
        remove_tree(scratch)


if __name__ == "__main__":
    main()
