"""The icons view and its detail panel on the real application: searches in
Chinese, pinyin and English, the grid's keys, drag-out at 5 and 6 px, the
clipboard read back by a second X client, favourites, recent icons, a set
moved to the trash and back, and exports through the real file dialogs
answered with xdotool; screenshots of every state in both languages and
both themes."""

import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import BUILD_DIR, SIGNAL_TIMEOUT, remove_tree  # noqa: E402
from page_support import PageTestCase  # noqa: E402

CLIPBOARD_PEER = os.path.join(BUILD_DIR, "kemrit-clipboard-peer")
SVG_NS = "http://www.w3.org/2000/svg"
SEARCH = "input[aria-label='搜索图标']"
PANEL = ".detail-panel"

CARDS = "return [...document.querySelectorAll('.icon-card')].map((c) => c.getAttribute('aria-label'))"
# The grid has the columns its width asks for and no request is running.
SETTLED = """const settled = () => {
  const footer = document.querySelector('.icons-footer');
  const grid = document.querySelector('.icon-grid-scroll');
  if (!footer || !grid) return false;
  const width = grid.clientWidth - 16;
  const columns = width < 120 ? Number(grid.dataset.columns) : Math.max(2, Math.min(10, Math.floor(width / 96)));
  return Number(grid.dataset.columns) === columns && !/搜索中|Searching/.test(footer.textContent);
};
"""
BUSY = SETTLED + "return settled()"
# The button (or the detail panel's export button, which says so) is
# disabled while its dialog is open and its files are written.
BUTTON_BUSY = ("return [...document.querySelectorAll(arguments[0] + ' button')]"
               ".some((b) => b.disabled && (b.textContent === arguments[1] || b.textContent === '正在导出…'))")


def opening_attributes(svg):
    tag = svg[:svg.index(">") + 1]
    return re.findall(r'\s([\w:-]+)="([^"]*)"', tag)


def png_size(data, at=0):
    assert data[at:at + 8] == b"\x89PNG\r\n\x1a\n", data[at:at + 8]
    assert data[at + 12:at + 16] == b"IHDR"
    return struct.unpack(">II", data[at + 16:at + 24])


class IconsPageCase(PageTestCase):
    """The application with its own TMPDIR (drag-out files) and a scratch
    folder for exports."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="kemrit-icons-tmp-")
        cls.out = tempfile.mkdtemp(prefix="kemrit-icons-out-")
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        remove_tree(cls.tmp)
        remove_tree(cls.out)

    @classmethod
    def extra_env(cls):
        return {"TMPDIR": cls.tmp, "GSETTINGS_BACKEND": "keyfile"}

    @classmethod
    def open_app(cls):
        # The file dialogs open on a folder (the working one), not on the
        # list of recent files, where a typed folder path is not taken.
        settings = os.path.join(cls.home, ".config", "glib-2.0", "settings")
        os.makedirs(settings, exist_ok=True)
        with open(os.path.join(settings, "keyfile"), "w") as f:
            f.write("[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n")
        super().open_app()

    def setUp(self):
        self.reset_view()

    # --- the view -----------------------------------------------------------

    def reset_view(self):
        """All icons, no query, no selection, no batch, page 1."""
        self.js("document.activeElement?.blur?.()")
        self.escape_everything()
        self.js("window.getSelection().removeAllRanges()")
        entry = self.js("return [...document.querySelectorAll('.sidebar-entry')][0] ? true : false")
        if entry:
            self.js("document.querySelectorAll('.sidebar-entry')[0].click()")
        if self.js("return !!document.querySelector('.search-clear')"):
            self.click(".search-clear")
        clear = self.js("const bar = document.querySelector('.batch-bar'); return !!bar")
        if clear:
            self.js("[...document.querySelectorAll('.batch-bar button')].at(-1).click()")
        self.wait_js("return document.querySelector(arguments[0]).value === ''", SEARCH)
        # The cleared field keeps the focus and its popover: let both go.
        self.js("document.activeElement?.blur?.()")
        self.wait_js("return !document.querySelector('.search-popover')")
        # All icons are shown: the footer counts what the sidebar's first entry counts.
        self.wait_js(SETTLED + "return settled() && document.querySelectorAll('.icon-card').length > 0"
                     " && !document.querySelector('.detail-panel') && document.querySelector('.icons-total').textContent"
                     "   .startsWith(document.querySelector('.sidebar-entry .sidebar-count').textContent + ' ')")

    def escape_everything(self):
        for _ in range(3):
            if not self.js("return !!document.querySelector('.detail-panel, [role=menu]')"):
                return
            self.js("document.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))")
            self.js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))")

    def type_search(self, text):
        """Types a short query key by key. WebDriver answers once every key
        has reached the page: the wait is the generous one of a signal, so
        that a slow machine's typing never runs on into the next test."""
        if self.js("return document.querySelector(arguments[0]).value !== ''", SEARCH):
            self.click(".search-clear")
        self.wd.session_request("POST", f"/element/{self.wd.find(SEARCH)}/value", {"text": text},
                                timeout=SIGNAL_TIMEOUT)
        self.wait_js("return document.querySelector(arguments[0]).value === arguments[1]", SEARCH, text)

    def paste_search(self, text):
        """Puts a long query into the search field in one input event, as a
        paste does. Typed, each of its keys would be a round trip of
        WebDriver, the application and the page, and on a loaded machine a
        pause of more than 120 ms between two of them sends a search and
        paints a new grid for that part of the query."""
        if self.js("return document.querySelector(arguments[0]).value !== ''", SEARCH):
            self.click(".search-clear")
        self.js("const field = document.querySelector(arguments[0]); field.focus();"
                "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(field, arguments[1]);"
                "field.dispatchEvent(new InputEvent('input', {bubbles: true, inputType: 'insertFromPaste', data: arguments[1]}))",
                SEARCH, text)
        self.wait_js("return document.querySelector(arguments[0]).value === arguments[1]", SEARCH, text)

    def tiles(self, n=None):
        labels = self.js(CARDS)
        return labels if n is None else labels[:n]

    def wait_tiles(self, expected, message=None):
        n = len(expected)
        self.wait_js(SETTLED + "return settled() && JSON.stringify([...document.querySelectorAll('.icon-card')].slice(0, arguments[1])"
                     ".map((c) => c.getAttribute('aria-label'))) === arguments[0]",
                     json.dumps(expected, ensure_ascii=False, separators=(",", ":")), n,
                     message=message or f"expected first tiles {expected}, saw {self.tiles(n)}")

    def card_css(self, label):
        return f".icon-card[aria-label={json.dumps(label, ensure_ascii=False)}]"

    def wait_panel(self):
        """The panel is open and the grid, narrower now, has loaded its new page size."""
        self.wait_js("return !!document.querySelector(arguments[0])", PANEL)
        self.wait_js(BUSY)

    def selected_label(self):
        return self.js("const c = document.querySelector('.icon-card.selected'); return c && c.getAttribute('aria-label')")

    # --- the desktop --------------------------------------------------------

    def clipboard_image(self):
        path = os.path.join(self.out, "clipboard.png")
        done = subprocess.run([CLIPBOARD_PEER, "image", path], env=self.peer_env(), capture_output=True,
                              text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(path, "rb") as f:
            data = f.read()
        return tuple(int(v) for v in done.stdout.split()), data

    def answer_dialog(self, scope, button, *keys):
        """Opens a file dialog with a button of the page and answers it with
        keys ("type:TEXT" types the text); returns once the page has its
        answer and has written (the button, disabled meanwhile, is enabled
        again or gone)."""
        reports = self.wd.reports
        shown = len(reports.starting("dialog mapped: "))
        before = self.all_windows()
        self.click_text(scope, button)
        reports.wait_starting("dialog mapped: ", count=shown + 1)
        dialogs = sorted(self.all_windows() - before)
        self.assertTrue(dialogs, "no dialog")
        dialog = dialogs[-1]
        self.wait_js(BUTTON_BUSY, scope, button, message=f"{button!r} is not disabled while its dialog is open")
        # Keys go to the dialog only once it has the focus (--sync waits for it).
        self.xdotool("windowfocus", "--sync", dialog)
        self.assertEqual(self.focused_window(), dialog, "the dialog never had the focus")
        for key in keys:
            if key.startswith("type:"):
                self.xdotool("type", "--delay", 20, key[5:])
            else:
                self.xdotool("key", key)
        try:
            self.wait_js("return !(() => {" + BUTTON_BUSY + "})()", scope, button)
        except AssertionError:
            # A modal dialog left open would hold every later test.
            if dialog in self.all_windows():
                self.xdotool("windowfocus", "--sync", dialog)
                self.xdotool("key", "Escape")
            raise


class ChineseIcons(IconsPageCase):
    language = "zh"

    def test_search_in_chinese_pinyin_and_english(self):
        home = ["查看 Google Material Icons home", "查看 Lucide home", "查看 Tabler Icons home", "查看 Unicons home"]
        for query, expected in [("首页", home), ("arrow left", ["查看 Lucide arrow-left", "查看 Tabler Icons arrow-left",
                                                                 "查看 Unicons arrow-left"]), ("shouye", home)]:
            with self.subTest(query=query):
                self.type_search(query)
                self.wait_tiles(expected)
        self.screenshot("zh-light-icons-search")
        self.assertEqual(self.text_of(".icons-footer .icons-total"), "139 个图标")
        # Typing may pause long enough to commit a part of a query as well.
        history = self.js("return JSON.parse(localStorage.getItem('kemrit-search-history'))")
        self.assertEqual(history[0], "shouye")
        self.assertLessEqual(len(history), 6)
        self.assertEqual(len(set(history)), len(history))

    def test_a_long_past_query_is_one_line_in_the_popover(self):
        query = " ".join(["首页"] * 60)
        self.paste_search(query)
        self.wait_js("return JSON.parse(localStorage.getItem('kemrit-search-history') ?? '[]')[0] === arguments[0]", query)
        self.click(".search-clear")
        self.wait_js("return !!document.querySelector('.search-popover .chip')")
        self.screenshot("zh-light-search-popover-long-query")
        popover, chips = self.js(
            "const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.right, r.height]; };"
            "return [box(document.querySelector('.search-popover')),"
            "  [...document.querySelectorAll('.search-popover .chip')].map((c) => [c.textContent, ...box(c)])]")
        heights = {round(height) for _, _, _, height in chips}
        self.assertEqual(len(heights), 1, f"chips of several heights: {chips}")
        for text, left, right, _ in chips:
            self.assertGreaterEqual(left, popover[0], text)
            self.assertLessEqual(right, popover[1], text)
        # The popover lies over the grid: the middle of each chip reaches the chip.
        covered = self.js("return [...document.querySelectorAll('.search-popover .chip')].filter((c) => {"
                          " const r = c.getBoundingClientRect();"
                          " return !c.contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2)); })"
                          ".map((c) => c.textContent)")
        self.assertEqual(covered, [])
        self.js("document.activeElement?.blur?.()")

    def test_rows_scrolled_into_view_before_their_images(self):
        # With the keyboard focus in the grid, a new answer keeps the rows
        # below the view, and gives them their images a frame late. Scrolled
        # into view before that frame, they must still draw each icon at its
        # own size, not the row's whole image squeezed into one card.
        self.wait_js(BUSY)
        self.js("document.querySelector('.icon-card').focus()")
        late = self.wd.execute_async("""
const done = arguments[arguments.length - 1];
const grid = document.querySelector('.icon-grid-scroll');
const answers = performance.getEntriesByName('kemrit-search-answered').length;
const request_frame = window.requestAnimationFrame;
// Every frame requested while the answer's rows wait for their images first
// scrolls the first such row into view: the last of them runs just before the
// page's own callback that gives those rows their images.
window.requestAnimationFrame = (callback) => {
  const bare = () => [...document.querySelectorAll('.icon-row')].filter((row) => !row.querySelector('.icon-card-image[src]'));
  if (performance.getEntriesByName('kemrit-search-answered').length > answers && bare().length > 0) {
    request_frame(() => {
      const row = bare()[0];
      if (!row) return;
      grid.scrollTop = Number(/translateY\((\d+)px\)/.exec(row.style.transform)[1]);
      document.querySelector('.icon-card[data-late]')?.removeAttribute('data-late');
      row.querySelector('.icon-card').dataset.late = 'yes';
    });
  }
  return request_frame(callback);
};
const input = document.querySelector(arguments[0]);
Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, 'arrow');
input.dispatchEvent(new Event('input', { bubbles: true }));
const check = () => {
  const card = document.querySelector('.icon-card[data-late]');
  if (card && card.querySelector('.icon-card-image[src]')) {
    window.requestAnimationFrame = request_frame;
    const [g, c] = [grid.getBoundingClientRect(), card.getBoundingClientRect()];
    done({ label: card.getAttribute('aria-label'), in_view: c.top >= g.top && c.bottom <= g.bottom });
  } else {
    setTimeout(check, 10);
  }
};
check();
""", SEARCH)
        self.assertTrue(late["in_view"], f"{late['label']} was not in view when its image came")
        late = late["label"]
        image = f"{self.card_css(late)} .icon-card-image"
        # The image decoded (decoding is asynchronous), then drawn.
        drawn = ("const [css, done] = arguments; const i = document.querySelector(css);"
                 "const frames = () => requestAnimationFrame(() => requestAnimationFrame(() => done(true)));"
                 "i.decode().then(frames, frames);")
        frames = ("const done = arguments[arguments.length - 1];"
                  "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")

        def ink_box():
            # The box of the icon's ink ([top, bottom, left, right]) within the
            # card's image, read from the window's screenshot by the page. A
            # row's image squeezed into one card is a thin band of ink.
            self.wd.execute_async(drawn, image)
            shot = self.wd.screenshot_data()
            return self.wd.execute_async(
                "const [shot, css, done] = arguments; const r = document.querySelector(css).getBoundingClientRect();"
                "const picture = new Image(); picture.onload = () => {"
                "  const c = document.createElement('canvas'); c.width = r.width; c.height = r.height;"
                "  const g = c.getContext('2d'); g.drawImage(picture, -r.left, -r.top);"
                "  const d = g.getImageData(0, 0, c.width, c.height).data; const box = [c.height, -1, c.width, -1];"
                "  for (let y = 0; y < c.height; y += 1) for (let x = 0; x < c.width; x += 1) {"
                "    const at = (y * c.width + x) * 4;"
                "    if (Math.abs(d[at] - d[0]) + Math.abs(d[at + 1] - d[1]) + Math.abs(d[at + 2] - d[2]) > 150) {"
                "      box[0] = Math.min(box[0], y); box[1] = Math.max(box[1], y);"
                "      box[2] = Math.min(box[2], x); box[3] = Math.max(box[3], x); } }"
                "  done(box); };"
                "picture.src = 'data:image/png;base64,' + shot;", shot, image)

        as_drawn = ink_box()
        self.screenshot("zh-light-rows-late-images")
        # The same image set again on the laid-out card draws as it should.
        self.js("const i = document.querySelector(arguments[0]); i.dataset.src = i.getAttribute('src');"
                "i.removeAttribute('src');", image)
        self.wd.execute_async(frames)
        self.js("const i = document.querySelector(arguments[0]); i.setAttribute('src', i.dataset.src);", image)
        redrawn = ink_box()
        self.assertGreater(redrawn[1] - redrawn[0], 8, f"{late}: no icon to compare with")
        for side, (was, is_now) in enumerate(zip(as_drawn, redrawn)):
            self.assertLessEqual(abs(was - is_now), 1, f"{late}: its icon was not drawn at its own size"
                                 f" (ink {as_drawn}, drawn again {redrawn})")

    def test_keys(self):
        self.focus_window()
        # Ctrl+K focuses the search field from anywhere.
        self.keys("ctrl+k")
        self.wait_js("return document.activeElement === document.querySelector(arguments[0])", SEARCH)
        self.screenshot("zh-light-search-popover")
        self.keys("Escape")
        self.wait_js("return document.activeElement !== document.querySelector(arguments[0])", SEARCH)
        # Right and Left without a selection turn the page.
        self.keys("Right")
        self.wait_js("return document.querySelector('.pager [aria-current=page]').textContent === '2'")
        self.wait_js(BUSY)
        self.keys("Left")
        self.wait_js("return document.querySelector('.pager [aria-current=page]').textContent === '1'")
        self.wait_js(BUSY)
        # The focus went with the page turn to the page's last card, and the
        # grid with it: back to the top for the rest.
        self.wait_js("return document.activeElement?.classList.contains('icon-card')")
        self.js("document.querySelector('.icon-grid-scroll').scrollTop = 0")
        self.wait_js("return document.querySelector('.icon-row')?.style.transform === 'translateY(0px)'")
        # Arrows move a selection by one and by a row.
        first = self.tiles(1)[0]
        self.click(self.card_css(first))
        self.wait_panel()
        columns = self.js("return getComputedStyle(document.querySelector('.icon-row')).gridTemplateColumns.split(' ').length")
        labels = self.tiles()
        self.keys("Right")
        self.wait_js("return document.querySelector('.icon-card.selected')?.getAttribute('aria-label') === arguments[0]", labels[1])
        self.keys("Down")
        self.wait_js("return document.querySelector('.icon-card.selected')?.getAttribute('aria-label') === arguments[0]",
                     labels[1 + columns])
        # Ctrl+C copies the selected icon, with the chosen colour.
        self.keys("ctrl+c")
        self.wait_toast("SVG")
        svg = self.clipboard_text()
        attributes = opening_attributes(svg)
        self.assertEqual([name for name, _ in attributes], ["xmlns", "viewBox", "width", "height", "fill", "color"])
        self.assertEqual(dict(attributes)["fill"], "#242725")
        self.assertEqual(ET.fromstring(svg).tag, f"{{{SVG_NS}}}svg")
        # Escape closes the panel and gives the focus back to the chosen card.
        self.keys("Escape")
        self.wait_js("return !document.querySelector(arguments[0])", PANEL)
        self.wait_js("return document.activeElement?.classList.contains('icon-card')")

    def test_drag_out_starts_at_6_px(self):
        folder = os.path.join(self.tmp, f"kemrit-drag-{os.getuid()}")
        labels = self.tiles(3)
        self.focus_window()
        # 5 px: a click, which selects the icon.
        x, y = self.screen_point(self.card_css(labels[0]) + " img")
        self.xdotool("mousemove", x, y)
        self.xdotool("mousedown", 1)
        self.xdotool("mousemove", x + 3, y + 4)
        self.xdotool("mouseup", 1)
        self.wait_js("return document.querySelector('.icon-card.selected')?.getAttribute('aria-label') === arguments[0]", labels[0])
        self.assertFalse(os.path.isdir(folder) and os.listdir(folder), "a 5 px move dragged a file")
        self.wait_panel()
        self.keys("Escape")
        self.wait_js("return !document.querySelector(arguments[0])", PANEL)
        self.wait_js(BUSY)
        # 6 px: the native drag of the icon's SVG file.
        drags = self.wd.reports.count("file drag started")
        x, y = self.screen_point(self.card_css(labels[1]) + " img")
        next_x, next_y = self.screen_point(self.card_css(labels[2]) + " img")
        self.xdotool("mousemove", x, y)
        self.xdotool("mousedown", 1)
        self.xdotool("mousemove", x + 6, y)
        self.wd.reports.wait("file drag started", count=drags + 1)
        self.xdotool("mousemove", x + 40, y + 30)
        self.xdotool("mouseup", 1)
        self.keys("Escape")
        files = os.listdir(folder)
        self.assertEqual(len(files), 1)
        name = labels[1].split(" ")[-1]
        self.assertTrue(files[0].endswith(f"-{name}.svg"), files)
        with open(os.path.join(folder, files[0]), encoding="utf-8") as f:
            svg = f.read()
        self.assertEqual(dict(opening_attributes(svg))["fill"], "#242725")
        ET.fromstring(svg)
        self.wd.execute_async("const done = arguments[arguments.length - 1];"
                              "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        self.assertIsNone(self.selected_label(), "the click after the drag selected the icon")
        # A new click right after the drag (well within the time the drag's
        # own click is ignored) selects its card.
        self.xdotool("mousemove", next_x, next_y)
        self.xdotool("click", 1)
        self.wait_js("return document.querySelector('.icon-card.selected')?.getAttribute('aria-label') === arguments[0]",
                     labels[2], message="the click right after a drag-out was ignored")

    def test_double_click_copies_the_card_it_began_on(self):
        # The first click opens the panel, which narrows the grid before the
        # second click: a card of the last column is then under the panel,
        # and the other cards have moved.
        self.wait_js(BUSY)
        columns = self.js("return Number(document.querySelector('.icon-grid-scroll').dataset.columns)")
        labels = self.tiles(columns)
        self.focus_window()
        for index in (2, columns - 1):
            with self.subTest(index=index):
                self.reset_view()
                self.wait_js("return !document.querySelector('[role=status].toast')")
                label = labels[index]
                x, y = self.screen_point(self.card_css(label) + " img")
                self.xdotool("mousemove", x, y)
                self.xdotool("click", "--repeat", 2, "--delay", 80, 1)
                self.wait_toast(f"已复制 {label.split(' ')[-1]} SVG")
                self.wait_panel()
                self.assertEqual(self.selected_label(), label)
                self.assertEqual(self.js("return document.querySelectorAll('.icon-card.selected').length"), 1)

    def test_a_card_chosen_far_down_stays_in_view(self):
        # Opening the panel changes the page size (a new answer), and so does
        # a star (the list loads again): the chosen card stays in view.
        self.wait_js(BUSY)
        self.js("document.querySelector('.icon-grid-scroll').scrollTop = 116 * 20")
        label = self.wait_js("const grid = document.querySelector('.icon-grid-scroll').getBoundingClientRect();"
                             "const card = [...document.querySelectorAll('.icon-card')]"
                             "  .find((c) => c.getBoundingClientRect().top > grid.top + 200);"
                             "return card && card.getAttribute('aria-label')")
        in_view = ("const grid = document.querySelector('.icon-grid-scroll');"
                   "const card = document.querySelector('.icon-card.selected');"
                   "if (!card || grid.scrollTop === 0) return false;"
                   "const g = grid.getBoundingClientRect(), c = card.getBoundingClientRect();"
                   "return c.top >= g.top && c.bottom <= g.bottom")
        self.click(self.card_css(label))
        self.wait_panel()
        self.wait_js(in_view, message=f"{label} is not in view once the panel is open")
        self.assertEqual(self.selected_label(), label)
        self.click_text(PANEL, "收藏")
        self.wait_js("return [...document.querySelectorAll('.detail-panel button')].some((b) => b.textContent === '已收藏')")
        self.wait_js(BUSY + " && !!document.querySelector('.icon-card.selected .icon-card-star')")
        self.wait_js(in_view, message=f"{label} is not in view after its star")
        self.screenshot("zh-light-chosen-far-down")
        self.click_text(PANEL, "已收藏")
        self.wait_js("return [...document.querySelectorAll('.detail-panel button')].some((b) => b.textContent === '收藏')")

    def test_favourites_recent_and_copies(self):
        sprout = "查看 Lucide sprout"
        self.type_search("sprout")
        self.wait_tiles([sprout])
        self.click(self.card_css(sprout))
        self.wait_js("return !!document.querySelector(arguments[0])", PANEL)
        self.click_text(PANEL, "收藏")
        self.wait_js("return [...document.querySelectorAll('.detail-panel button')].some((b) => b.textContent === '已收藏')")
        # Copies: SVG text, JSX and a PNG of the chosen size.
        self.click_text(PANEL, "复制 SVG")
        self.wait_toast("已复制 sprout SVG")
        svg = self.clipboard_text()
        ET.fromstring(svg)
        self.assertIn('stroke-linecap="round"', svg)
        self.click_text(PANEL, "JSX")
        self.wait_toast("已复制 JSX 代码")
        jsx = self.clipboard_text()
        self.assertIn('strokeLinecap="round"', jsx)
        self.assertNotIn("stroke-linecap", jsx)
        self.click_text(PANEL, "64 px")
        self.click_text(PANEL, "复制 PNG")
        self.wait_toast("已复制 64px PNG 图片")
        size, data = self.clipboard_image()
        self.assertEqual(size, (64, 64))
        self.assertEqual(png_size(data), (64, 64))
        self.click_text(PANEL, "48 px")
        # A click into the HEX field selects its text, so typing replaces the
        # colour (the click's release must not put the caret back).
        hex_field = PANEL + " .hex-field"
        was = self.js("return document.querySelector(arguments[0]).value", hex_field)
        selected = ("const f = document.querySelector(arguments[0]);"
                    "return document.activeElement === f && f.selectionStart === 0 && f.selectionEnd === f.value.length")
        self.focus_window()
        for typed, shown in (("abc", "#AABBCC"), (was.lstrip("#"), was)):
            self.js("document.activeElement?.blur()")
            self.xdotool("mousemove", *self.screen_point(hex_field))
            self.xdotool("click", 1)
            self.wait_js(selected, hex_field)
            self.xdotool("type", typed)
            self.keys("Return")
            self.wait_js("return document.querySelector(arguments[0]).value === arguments[1]", hex_field, shown,
                         message=f"typing {typed!r} after a click gave {self.js('return document.querySelector(arguments[0]).value', hex_field)!r}")

        # Favourites, with the query kept.
        self.escape_everything()
        self.js("document.querySelectorAll('.sidebar-entry')[2].click()")
        self.wait_tiles([sprout])
        self.assertEqual(self.text_of(".workspace-heading"), "我的收藏")
        # Recent icons: the copied icon, removable through its menu.
        self.js("document.querySelectorAll('.sidebar-entry')[1].click()")
        self.wait_tiles([sprout])
        self.assertEqual(self.text_of(".icons-footer .icons-total"), "1 个图标")
        self.context_click(self.card_css(sprout))
        self.click_text("[role=menu]", "从最近使用移除")
        self.wait_toast("已从最近使用移除")
        self.wait_js(SETTLED + "return settled() && document.querySelector('.empty-state h2')?.textContent === '没有找到匹配图标'")
        # Unstar from the menu in favourites.
        self.js("document.querySelectorAll('.sidebar-entry')[2].click()")
        self.wait_tiles([sprout])
        self.context_click(self.card_css(sprout))
        self.click_text("[role=menu]", "取消收藏")
        self.wait_js(SETTLED + "return settled() && document.querySelector('.empty-state h2')?.textContent === '没有找到匹配图标'")

    def test_remove_a_set_and_undo(self):
        entry = ".sidebar-set[data-prefix='eva']"
        self.wait_js("return !!document.querySelector(arguments[0])", entry)
        self.click(entry)
        self.wait_js(SETTLED + "return settled() && document.querySelector('.workspace-heading').textContent === 'Eva Icons'")
        self.context_click(entry)
        self.screenshot("zh-light-set-menu")
        self.click_text("[role=menu]", "删除图标库")
        self.wait_toast("已移入回收站「Eva Icons」")
        self.wait_js("return !document.querySelector(arguments[0])", entry)
        self.assertEqual(self.text_of(".workspace-heading"), "全部图标")
        self.screenshot("zh-light-set-removed")
        self.click_text(".toast", "撤销")
        self.wait_toast("图标库已恢复")
        self.wait_js("return !!document.querySelector(arguments[0])", entry)

    def test_exports_through_the_dialogs(self):
        # SVG of a Tabler icon, at the picked path.
        self.click(".sidebar-set[data-prefix='tabler']")
        self.type_search("home")
        self.wait_tiles(["查看 Tabler Icons home"])
        self.click(self.card_css("查看 Tabler Icons home"))
        self.wait_js("return !!document.querySelector(arguments[0])", PANEL)
        target = os.path.join(self.out, "tabler-home.svg")
        self.answer_dialog(PANEL, "导出 SVG", "ctrl+a", f"type:{target}", "Return")
        self.wait_toast("SVG 已导出")
        with open(target, encoding="utf-8") as f:
            svg = f.read()
        root = ET.fromstring(svg)
        self.assertEqual(root.get("viewBox"), "0 0 24 24")
        self.assertEqual((root.get("width"), root.get("fill")), ("48", "#242725"))
        # PNG at 96 px.
        self.click_text(PANEL, "PNG")
        self.click_text(PANEL, "96 px")
        target = os.path.join(self.out, "tabler-home.png")
        self.answer_dialog(PANEL, "导出 PNG", "ctrl+a", f"type:{target}", "Return")
        self.wait_toast("PNG 已导出")
        with open(target, "rb") as f:
            self.assertEqual(png_size(f.read()), (96, 96))
        # A cancelled dialog writes nothing and says nothing.
        self.wait_js("return !document.querySelector('[role=status].toast')")
        self.answer_dialog(PANEL, "导出 PNG", "Escape")
        self.wait_js("return [...document.querySelectorAll('.detail-panel button')].some((b) => b.textContent === '导出 PNG' && !b.disabled)")
        self.assertIsNone(self.toast())
        # ICO of a Unicons icon at 256 px: the size is written as 0.
        self.click(".sidebar-set[data-prefix='uil']")
        self.wait_tiles(["查看 Unicons home"])
        self.click(self.card_css("查看 Unicons home"))
        self.wait_js("return !!document.querySelector(arguments[0])", PANEL)
        self.click_text(PANEL, "ICO")
        self.click_text(PANEL, "256 px")
        target = os.path.join(self.out, "uil-home.ico")
        self.answer_dialog(PANEL, "导出 ICO", "ctrl+a", f"type:{target}", "Return")
        self.wait_toast("ICO 已导出")
        with open(target, "rb") as f:
            ico = f.read()
        self.assertEqual(struct.unpack("<HHHBBBBHHII", ico[:22]), (0, 1, 1, 0, 0, 0, 0, 1, 32, len(ico) - 22, 22))
        self.assertEqual(png_size(ico, 22), (256, 256))
        self.click_text(PANEL, "48 px")

    def test_batch_export(self):
        self.type_search("arrow left")
        labels = ["查看 Lucide arrow-left", "查看 Tabler Icons arrow-left", "查看 Unicons arrow-left"]
        self.wait_tiles(labels)
        self.focus_window()
        for label in labels:
            x, y = self.screen_point(self.card_css(label))
            self.xdotool("mousemove", x, y)
            self.xdotool("keydown", "ctrl")
            self.xdotool("click", 1)
            self.xdotool("keyup", "ctrl")
        self.wait_js("return document.querySelectorAll('.icon-card.multi-selected').length === 3")
        self.assertEqual(self.text_of(".batch-count"), "已选 3 个图标")
        self.screenshot("zh-light-batch-bar")
        folder = os.path.join(self.out, "batch")
        os.makedirs(folder)
        self.answer_dialog(".batch-bar", "批量导出 PNG", "ctrl+l", f"type:{folder}", "Return")
        self.wait_toast("已导出 3 个 PNG 图标")
        self.assertFalse(self.exists(".batch-bar"))
        files = sorted(os.listdir(folder))
        self.assertEqual(files, ["lucide-arrow-left.png", "tabler-arrow-left.png", "uil-arrow-left.png"])
        for name in files:
            with open(os.path.join(folder, name), "rb") as f:
                self.assertEqual(png_size(f.read()), (48, 48))


class Screens:
    """A screenshot of every state of the view, in light and dark."""

    TEXTS = {
        "zh": {"all": "全部图标", "recent": "最近使用", "favourites": "我的收藏", "no_match": "没有找到匹配图标",
               "no_favourites": "还没有收藏", "no_recent": "还没有最近使用记录", "batch": "已选 2 个图标"},
        "en": {"all": "All Icons", "recent": "Recent", "favourites": "Favorites", "no_match": "No matching icons",
               "no_favourites": "No favorites yet", "no_recent": "No recent icons yet", "batch": "2 selected"},
    }

    def entry(self, index):
        self.js("document.querySelectorAll('.sidebar-entry')[arguments[0]].click()", index)

    def wait_heading(self, text):
        self.wait_js(SETTLED + "return settled() && document.querySelector('.workspace-heading')?.textContent === arguments[0]", text)

    def wait_empty(self, text):
        self.wait_js(SETTLED + "return settled() && document.querySelector('.empty-state h2')?.textContent === arguments[0]", text)

    def shoot(self, state):
        self.screenshot(f"{self.language}-{self.theme}-icons-{state}")

    def test_screens(self):
        texts = self.TEXTS[self.language]
        for theme in ("light", "dark"):
            self.theme = theme
            self.js("localStorage.setItem('kemrit-theme', arguments[0])", theme)
            self.reload()
            self.wait_js("return document.documentElement.dataset.theme === arguments[0]", theme)
            self.reset_view()
            self.shoot("all")
            # Empty favourites and recent icons, then one of each.
            self.entry(2)
            self.wait_empty(texts["no_favourites"])
            self.shoot("favourites-empty")
            self.entry(1)
            self.wait_empty(texts["no_recent"])
            self.shoot("recent-empty")
            icon = self.wd.invoke("search", {"query": "rocket", "library": None, "favorites": False, "page": 0,
                                             "style": "all", "pageSize": 1})["ok"]["items"][0]
            self.wd.invoke("favorite", {"id": icon["id"], "value": True})
            self.wd.invoke("record_recent_icon", {"iconId": icon["id"]})
            self.entry(0)
            self.wait_heading(texts["all"])
            self.entry(1)
            self.wait_js(SETTLED + "return settled() && document.querySelectorAll('.icon-card').length === 1")
            self.shoot("recent")
            self.entry(2)
            self.wait_js(SETTLED + "return settled() && document.querySelectorAll('.icon-card').length === 1")
            self.shoot("favourites")
            self.wd.invoke("favorite", {"id": icon["id"], "value": False})
            self.wd.invoke("clear_recent_icons")
            # One set, a query without matches, the search popover.
            self.click(".sidebar-set[data-prefix='tabler']")
            self.wait_heading("Tabler Icons")
            self.shoot("one-set")
            self.type_search("zzqqxx")
            self.wait_empty(texts["no_match"])
            self.shoot("no-match")
            self.click(".search-clear")
            self.wait_js("return !!document.querySelector('.search-popover')")
            self.shoot("search-popover")
            self.reset_view()
            # The detail panel on its three backgrounds.
            self.type_search("rocket")
            self.wait_js(SETTLED + "return settled() && document.querySelector('.icon-card')?.getAttribute('aria-label').endsWith(' rocket')")
            self.click(".icon-card")
            self.wait_panel()
            for background in ("light", "dark", "checker"):
                self.click(f".bg-dot--{background}")
                self.wait_js("return document.querySelector('.preview').classList.contains('preview--' + arguments[0])", background)
                self.shoot(f"detail-{background}")
            self.click(".bg-dot--light")
            # Menus and the batch bar.
            self.context_click(".icon-card")
            self.shoot("icon-menu")
            self.keys("Escape")
            self.wait_js("return !document.querySelector('[role=menu]')")
            self.context_click(".sidebar-set[data-prefix='lucide']")
            self.shoot("set-menu")
            self.keys("Escape")
            self.wait_js("return !document.querySelector('[role=menu]')")
            self.escape_everything()
            self.js("for (const card of [...document.querySelectorAll('.icon-card')].slice(0, 2))"
                    "  card.dispatchEvent(new MouseEvent('click', { bubbles: true, ctrlKey: true, detail: 1 }))")
            self.wait_js("return document.querySelector('.batch-count')?.textContent === arguments[0]", texts["batch"])
            self.shoot("batch-bar")
            self.reset_view()

    def use_theme(self, theme):
        self.theme = theme
        self.js("localStorage.setItem('kemrit-theme', arguments[0])", theme)
        self.reload()
        self.wait_js("return document.documentElement.dataset.theme === arguments[0]", theme)
        self.reset_view()

    def test_the_menu_key_opens_the_set_menu_beside_its_entry(self):
        # WebKitGTK sends that key's own contextmenu event to the entry's
        # bottom-left corner, which lies on the list around the rounded entry.
        entry = ".sidebar-set[data-prefix='lucide']"
        for theme in ("light", "dark"):
            self.use_theme(theme)
            for key in ("Menu", "shift+F10"):
                opened = self.menu_from_key(entry, key)
                box, menu = opened["opener"], opened["menu"]
                width, height = opened["view"]
                self.assertEqual(opened["label"], "Lucide icon")
                self.assertEqual(opened["focused"], {"zh": "重命名", "en": "Rename"}[self.language])
                self.assertAlmostEqual(menu["left"], min(box["right"], width - 170), delta=1, msg=opened)
                self.assertAlmostEqual(menu["top"], min((box["top"] + box["bottom"]) / 2, height - 52), delta=1, msg=opened)
                if key == "Menu":
                    self.shoot("set-menu-from-key")
                self.keys("Escape")
                self.wait_js("return !document.querySelector('[role=menu]') && document.activeElement === document.querySelector(arguments[0])",
                             entry)
        self.js("localStorage.removeItem('kemrit-theme')")

    def test_escape_gives_the_focus_to_the_chosen_card_or_the_search_field(self):
        # Page 3 of 480; the first card opens the panel and the pager moves to
        # page 2 of 483 (7 columns). A card chosen there from the keyboard
        # keeps the focus when Escape closes the panel and the page holds 480
        # icons again, or hands it to the search field when its icon left it.
        for theme in ("light", "dark"):
            self.use_theme(theme)
            for case, pick in (("card", "cards.filter((c) => c.getBoundingClientRect().top >= grid.top)[3]"),
                               ("search", "cards.at(-1)")):
                self.reset_view()
                self.click("[aria-label='第 3 页']")
                self.wait_js(SETTLED + "return settled() && document.querySelector('.pager [aria-current=page]')?.textContent === '3'")
                self.click(".icon-card")
                self.wait_panel()
                self.assertEqual(self.text_of(".pager [aria-current=page]"), "2")
                self.wd.focus_window(self.display)
                chosen = self.js("const grid = document.querySelector('.icon-grid-scroll').getBoundingClientRect();"
                                 "const cards = [...document.querySelectorAll('.icon-card')];"
                                 f"const card = {pick}; card.scrollIntoView({{block: 'nearest'}}); card.focus();"
                                 "return [card.getAttribute('aria-label'), Number(card.dataset.iconId)]")
                self.keys("Return")
                self.wait_js("return document.activeElement.matches('[data-detail-collapse]')"
                             " && document.querySelector('.icon-card.selected')?.getAttribute('aria-label') === arguments[0]",
                             chosen[0])
                self.keys("Escape")
                self.wait_js(SETTLED + "return settled() && !document.querySelector('.detail-panel')"
                             " && document.querySelector('.icon-grid-scroll').dataset.columns === '10'")
                on_page = self.wd.invoke("search", {"query": "", "library": None, "favorites": False, "page": 1,
                                                    "style": "all", "pageSize": 480})["ok"]["items"]
                self.assertEqual(chosen[1] in [icon["id"] for icon in on_page], case == "card", chosen)
                expected = self.card_css(chosen[0]) if case == "card" else SEARCH
                self.wait_js("return document.activeElement === document.querySelector(arguments[0])", expected)
                self.shoot(f"escape-focus-{case}")
        self.js("localStorage.removeItem('kemrit-theme')")


class ChineseScreens(Screens, IconsPageCase):
    language = "zh"


class EnglishScreens(Screens, IconsPageCase):
    language = "en"


if __name__ == "__main__":
    unittest.main()
