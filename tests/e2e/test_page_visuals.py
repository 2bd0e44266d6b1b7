"""How the page looks, read back from the real window: every illustration
card of every pack holds its whole drawing at the default width and at the
narrowest; a project's previews show their artwork in both themes, whatever
colour it was added in; the sidebars show their names whole at the default
window size (a name still cut in the narrow window carries its whole text as
tooltip); an illustration card's title or series name cut with "…" carries
its whole text as tooltip, and shows it under the pointer; the currentColor check box keeps to the theme, and the preview's
background dots keep their edge on each background. Screenshots of these
states in both languages and both themes."""

import json
import os
import struct
import subprocess
import sys
import unittest
import zlib

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import SIGNAL_TIMEOUT, screenshot, until, visible_windows  # noqa: E402
from page_support import PageTestCase  # noqa: E402

DEFAULT_SIZE = (1280, 820)
NARROW_WIDTH = 900
# Where 35 English titles of Flowbite were found cut.
WIDE_SIZE = (1400, 900)
SOURCE_DIR = os.environ.get("KEMRIT_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
ILLUSTRATIONS = os.path.join(SOURCE_DIR, "ui", "public", "illustrations")


def read_png(path):
    """(width, height, rows of RGB tuples) of an 8-bit, non-interlaced RGB
    or RGBA PNG, as the web view's screenshots are."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, header
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([tuple(line[x * channels:x * channels + 3]) for x in range(width)])
        previous = line
    return width, height, rows


def difference(a, b):
    return max(abs(p - q) for p, q in zip(a, b))


def hex_rgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


# Every card of the page, scrolled to one after another, its image decoded:
# the image's box must lie inside its frame.
CARDS_FRAMED = """
const done = arguments[arguments.length - 1];
(async () => {
  const frame_of = () => new Promise((next) => requestAnimationFrame(() => next()));
  const faults = [];
  const cards = [...document.querySelectorAll('.illustration-card')];
  for (const card of cards) {
    card.scrollIntoView({ block: 'nearest' });
    const image = card.querySelector('img');
    if (!image.complete) {
      await new Promise((loaded) => {
        image.addEventListener('load', loaded, { once: true });
        image.addEventListener('error', loaded, { once: true });
        if (image.complete) loaded();
      });
    }
    if (image.naturalWidth === 0) { faults.push(`${card.dataset.id}: no image`); continue; }
    await image.decode().catch(() => {});
    await frame_of();
    const f = card.querySelector('.illustration-card-frame').getBoundingClientRect();
    const i = image.getBoundingClientRect();
    if (i.top < f.top - 0.5 || i.bottom > f.bottom + 0.5 || i.left < f.left - 0.5 || i.right > f.right + 0.5)
      faults.push(`${card.dataset.id}: image [${[i.left, i.top, i.right, i.bottom].map(Math.round)}]`
                  + ` outside its frame [${[f.left, f.top, f.right, f.bottom].map(Math.round)}]`);
  }
  done({ checked: cards.length, faults });
})();
"""

SIDEBAR_NAMES = """
return [...document.querySelectorAll('.library-sidebar .sidebar-entry')].map((entry) => {
  const name = entry.querySelector('.sidebar-entry-name');
  return { text: name.textContent, cut: name.scrollWidth > name.clientWidth,
           tooltips: [name.title, entry.title].filter(Boolean) };
});"""

# The cards' one-line texts as the pointer can meet them: the grid scrolled a
# view at a time, each text read once it is in view (cards out of view are
# not laid out, and are measured once they come into view). Each cut one must
# carry its whole text as its tooltip, and one shown whole carries none (as
# the sidebars' names); a view is read once it is so, or after 10 s.
CARD_TEXTS = """
const done = arguments[arguments.length - 1];
(async () => {
  const frame_of = () => new Promise((next) => requestAnimationFrame(() => next()));
  const area = document.querySelector('.illustration-scroll');
  const texts = new Map();
  area.scrollTop = 0;
  for (;;) {
    const view = area.getBoundingClientRect();
    const read = () => [...area.querySelectorAll('.illustration-card-title, .illustration-card-series')]
      .filter((e) => { const r = e.getBoundingClientRect(); return r.top >= view.top && r.bottom <= view.bottom; })
      .map((e) => [e, { text: e.textContent, cut: e.scrollWidth > e.clientWidth, tooltip: e.getAttribute('title') }]);
    const until = performance.now() + 10000;
    let shown;
    do {
      await frame_of();
      shown = read();
    } while (shown.some(([, t]) => t.tooltip !== (t.cut ? t.text : null)) && performance.now() < until);
    for (const [e, t] of shown) texts.set(e, t);
    if (area.scrollTop + area.clientHeight >= area.scrollHeight - 1) break;
    area.scrollTop += area.clientHeight / 2;
  }
  area.scrollTop = 0;
  const all = area.querySelectorAll('.illustration-card-title, .illustration-card-series').length;
  done({ texts: [...texts.values()], all });
})();"""

LINE_ICON = ('<g fill="none" stroke="currentColor" stroke-linecap="round" stroke-linejoin="round" stroke-width="2">'
             '<path d="M15 21v-8a1 1 0 0 0-1-1h-4a1 1 0 0 0-1 1v8"/>'
             '<path d="M3 10a2 2 0 0 1 .709-1.528l7-5.999a2 2 0 0 1 2.582 0l7 5.999A2 2 0 0 1 21 10v9a2 2 0 0 1-2 2H5'
             'a2 2 0 0 1-2-2z"/></g>')


def icon_svg(colour):
    """An icon as the detail panel adds it to a project."""
    return (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="48" height="48" fill="{colour}"'
            f' color="{colour}">{LINE_ICON}</svg>')


class ChineseVisuals(PageTestCase):
    language = "zh"

    def t(self, zh, en):
        return en if self.language == "en" else zh

    def set_size(self, width, height=DEFAULT_SIZE[1]):
        self.wd.session_request("POST", "/window/rect", {"width": width, "height": height})
        self.wait_js("return innerWidth === arguments[0]", width)

    def tearDown(self):
        self.js("localStorage.removeItem('kemrit-theme')")
        self.set_size(*DEFAULT_SIZE)

    def shot(self, name):
        return self.screenshot(f"{self.language}-{self.theme()}-visuals-{name}")

    def theme(self):
        return self.js("return document.documentElement.dataset.theme")

    def open_illustrations(self):
        self.click_rail(self.t("插画库", "Illustrations"))
        self.wait_js("return document.querySelectorAll('.illustrations-sidebar .sidebar-set').length > 0"
                     " && document.querySelectorAll('.illustration-card').length > 0")

    def choose_series(self, series):
        self.click(f".illustrations-sidebar .sidebar-set[data-series={json.dumps(series)}]")
        self.wait_js("return document.querySelector('.illustrations-sidebar .sidebar-set.is-active')?.dataset.series"
                     " === arguments[0] && document.querySelector('.pager [aria-current=page]')?.textContent === '1'",
                     series)

    def images_in_view(self):
        self.wait_js("const cards = [...document.querySelectorAll('.illustration-card')];"
                     "const box = document.querySelector('.illustration-scroll').getBoundingClientRect();"
                     "return cards.length > 0 && cards.filter((c) => c.getBoundingClientRect().top < box.bottom)"
                     "  .every((c) => { const i = c.querySelector('img'); return i.complete && i.naturalWidth > 0; })")

    # --- illustration cards -------------------------------------------------

    def sweep_series(self, series):
        """Checks every card of every page of the series; (cards, faults)."""
        self.choose_series(series)
        checked, faults, page = 0, [], 1
        while True:
            found = self.wd.execute_async(CARDS_FRAMED, timeout=300)
            checked += found["checked"]
            faults += found["faults"]
            if self.js("return document.querySelector('[aria-label=\"插画下一页\"]').disabled"):
                return checked, faults
            page += 1
            self.click("[aria-label='插画下一页']")
            self.wait_js("return document.querySelector('.pager [aria-current=page]')?.textContent === arguments[0]",
                         str(page))

    def test_illustration_cards_hold_their_drawings(self):
        self.open_illustrations()
        # Every pack (the user's imports are empty here).
        series = self.js("return [...document.querySelectorAll('.illustrations-sidebar .sidebar-set')]"
                         ".filter((e) => e.querySelector('.sidebar-count').textContent !== '0')"
                         ".map((e) => e.dataset.series)")
        with open(os.path.join(ILLUSTRATIONS, "catalog.json"), encoding="utf-8") as f:
            catalog = json.load(f)
        self.assertEqual(set(series), {library["id"] for library in catalog["libraries"]})
        for width in (DEFAULT_SIZE[0], NARROW_WIDTH):
            self.set_size(width)
            checked, faults = 0, []
            for one in series:
                n, found = self.sweep_series(one)
                checked += n
                faults += found
            self.assertEqual(checked, len(catalog["items"]), f"{width} px")
            self.assertEqual(faults, [], f"{width} px: {len(faults)} cards cut")
        self.set_size(DEFAULT_SIZE[0])
        self.shoot_standing_figures()

    def shoot_standing_figures(self):
        """Screenshots of standing figures, legs and all, in both themes."""
        for theme in ("light", "dark"):
            self.set_theme(theme)
            self.open_illustrations()
            self.choose_series("humaaans")
            self.images_in_view()
            self.shot("humaaans-cards")

    # --- card titles -------------------------------------------------------

    def card_texts(self, series=None):
        """(cut texts, faults) over every page of the series (None: all
        illustrations' first page, where the cards name their series)."""
        if series:
            self.choose_series(series)
        else:
            self.js("document.querySelector('.illustrations-sidebar .sidebar-entry').click()")
            self.wait_js("return !document.querySelector('.illustrations-sidebar .sidebar-set.is-active')"
                         " && document.querySelectorAll('.illustration-card-series').length > 0")
        cut, faults, page = [], [], 1
        while True:
            found = self.wd.execute_async(CARD_TEXTS, timeout=300)
            self.assertEqual(len(found["texts"]), found["all"], "texts never in view")
            for text in found["texts"]:
                if text["cut"]:
                    cut.append(text["text"])
                if text["tooltip"] != (text["text"] if text["cut"] else None):
                    faults.append(text)
            if not series or self.js("return document.querySelector('[aria-label=\"插画下一页\"]').disabled"):
                return cut, faults
            page += 1
            self.click("[aria-label='插画下一页']")
            self.wait_js("return document.querySelector('.pager [aria-current=page]')?.textContent === arguments[0]",
                         str(page))

    def shoot_tooltip(self, name):
        """Rests the pointer on the first cut title of the page and keeps a
        picture of the screen once its tooltip is drawn."""
        self.js("const cut = [...document.querySelectorAll('.illustration-card-title')]"
                ".find((e) => e.scrollWidth > e.clientWidth);"
                "cut.scrollIntoView({ block: 'center' }); cut.setAttribute('data-test-cut', '')")
        title = self.wait_js("return document.querySelector('[data-test-cut]').title")
        self.focus_window()
        x, y = self.screen_point("[data-test-cut]")
        self.xdotool("mousemove", x, y)
        self.xdotool("mousemove", x + 1, y)
        tooltip = lambda: visible_windows(self.display, "kemrit")  # noqa: E731
        self.assertTrue(until(tooltip, SIGNAL_TIMEOUT), f"{name}: no tooltip over {title!r}")
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", tooltip()[0]], env=self.display.env(),
                                  capture_output=True, text=True, check=True).stdout
        box = dict(line.split("=") for line in geometry.split())
        path = None

        def drawn():
            nonlocal path
            path = screenshot(self.display, f"page/{name}.png")
            colours = subprocess.run(["convert", path, "-crop", f"{box['WIDTH']}x{box['HEIGHT']}+{box['X']}+{box['Y']}",
                                      "-format", "%k", "info:"], capture_output=True, text=True, check=True).stdout
            return int(colours) > 2

        self.assertTrue(until(drawn, SIGNAL_TIMEOUT), f"{name}: the tooltip is never drawn")
        self.js("document.querySelector('[data-test-cut]').removeAttribute('data-test-cut')")
        self.xdotool("mousemove", 0, 0)
        self.assertTrue(until(lambda: not tooltip(), SIGNAL_TIMEOUT))
        return path

    def test_cut_card_titles_carry_their_whole_text(self):
        for theme in ("light", "dark"):
            self.set_theme(theme)
            self.set_size(*WIDE_SIZE)
            self.open_illustrations()
            cut, faults = self.card_texts("flowbite")
            self.assertEqual(faults, [], f"{theme} at {WIDE_SIZE[0]} px")
            # The English titles of the pack are long; in Chinese the cut
            # falls on the "（深色）" of the dark variants.
            self.assertGreater(len(cut), 30 if self.language == "en" else 0, f"{theme}: nothing cut, nothing tested")
            self.choose_series("flowbite")
            self.shoot_tooltip(f"{self.language}-{theme}-visuals-card-title-tooltip")
            # A narrower window cuts more, names of series included.
            self.set_size(NARROW_WIDTH)
            narrow_cut, faults = self.card_texts()
            self.assertEqual(faults, [], f"{theme} at {NARROW_WIDTH} px")
            self.assertGreater(len(narrow_cut), 0)
            self.images_in_view()
            self.shot("card-titles-narrow")

    # --- project previews ---------------------------------------------------

    def test_project_previews_show_their_artwork_in_both_themes(self):
        doodle = "open-doodles/ballet"
        with open(os.path.join(ILLUSTRATIONS, doodle + ".svg"), encoding="utf-8") as f:
            doodle_svg = f.read()
        assets = [("icon:lucide/house-ink", "默认墨色", "icon", icon_svg("#242725")),
                  ("icon:lucide/house-white", "纯白", "icon", icon_svg("#ffffff")),
                  ("icon:lucide/house-current", "currentColor", "icon", icon_svg("currentColor")),
                  ("icon:lucide/house-blue", "科技蓝", "icon", icon_svg("#2563eb")),
                  ("illustration:" + doodle, "Ballet", "illustration", doodle_svg)]
        [created] = self.driver(("project_create", {"name": "预览底板"}))
        project = created["ok"]
        answers = self.driver(*[("project_add", {"project": project, "asset": {
            "key": key, "title": title, "kind": kind, "svg": svg, "license": "", "source": "测试"}})
            for key, title, kind, svg in assets])
        self.assertTrue(all("ok" in a for a in answers), answers)
        # The stored SVG stays as it was added.
        stored = {a["key"]: a["svg"] for a in self.driver(("project_assets", {"project": project}))[0]["ok"]}
        self.assertEqual(stored, {key: svg for key, _, _, svg in assets})

        ink = {}
        for theme in ("light", "dark"):
            self.set_theme(theme)
            self.click_rail(self.t("项目素材夹", "Projects"))
            self.wait_js("return !!document.querySelector('.project-open')")
            self.click(".project-open")
            self.wait_js("const i = [...document.querySelectorAll('.asset-preview img')];"
                         "return i.length === arguments[0] && i.every((x) => x.complete && x.naturalWidth > 0)",
                         len(assets))
            boxes = self.js("return [...document.querySelectorAll('.asset-card')].map((card) => {"
                            " const p = card.querySelector('.asset-preview'), i = p.querySelector('img');"
                            " const b = i.getBoundingClientRect(), t = p.getBoundingClientRect();"
                            " return [card.querySelector('.asset-title').textContent,"
                            "   [b.left, b.top, b.right, b.bottom].map(Math.round), [Math.round(t.left) + 4, Math.round(t.top) + 4],"
                            "   getComputedStyle(p).backgroundColor]; })")
            _, _, rows = read_png(self.shot("project-previews"))
            for title, (left, top, right, bottom), (tx, ty), _ in boxes:
                tile = rows[ty][tx]
                pixels = [rows[y][x] for y in range(top, bottom) for x in range(left, right)]
                ink[(title, theme)] = sum(difference(p, tile) >= 60 for p in pixels) / len(pixels)
        faults = []
        for title in {title for title, _ in ink}:
            light, dark = ink[(title, "light")], ink[(title, "dark")]
            # The artwork shows on its tile, and about as much in one theme as in the other.
            if min(light, dark) < 0.02 or min(light, dark) < 0.5 * max(light, dark):
                faults.append(f"{title}: {light:.3f} of its box shows in the light theme, {dark:.3f} in the dark one")
        self.assertEqual(sorted(faults), [])

    # --- sidebars -----------------------------------------------------------

    def sidebar_names(self, workspace):
        rail = {"icons": self.t("图标库", "Icons"), "illustrations": self.t("插画库", "Illustrations"),
                "trash": self.t("回收站", "Trash")}[workspace]
        self.click_rail(rail)
        self.wait_js("return document.querySelectorAll('.library-sidebar .sidebar-entry').length >= arguments[0]",
                     {"icons": 9, "illustrations": 12, "trash": 4}[workspace])
        # The tooltips follow the layout of the next frame.
        self.wd.execute_async("const done = arguments[arguments.length - 1];"
                              "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        return self.js(SIDEBAR_NAMES)

    def test_sidebar_names_whole_at_the_default_size(self):
        for theme in ("light", "dark"):
            self.set_theme(theme)
            self.set_size(*DEFAULT_SIZE)
            for workspace in ("icons", "illustrations", "trash"):
                names = self.sidebar_names(workspace)
                self.assertEqual([n["text"] for n in names if n["cut"]], [], f"{workspace} at {DEFAULT_SIZE[0]} px")
                self.shot(f"{workspace}-sidebar")
            self.set_size(NARROW_WIDTH)
            for workspace in ("icons", "illustrations", "trash"):
                names = self.sidebar_names(workspace)
                without = [n["text"] for n in names if n["cut"] and not any(n["text"] in t for t in n["tooltips"])]
                self.assertEqual(without, [], f"{workspace} at {NARROW_WIDTH} px: cut names without a tooltip")
                self.shot(f"{workspace}-sidebar-narrow")

    # --- detail panel: the check box and the background dots ----------------

    def open_detail(self):
        self.click_rail(self.t("图标库", "Icons"))
        self.wait_js("return document.querySelectorAll('.icon-card').length > 0")
        if not self.exists(".detail-panel"):
            self.click(".icon-card")
        self.wait_js("return !!document.querySelector('.detail-panel .current-color-option input')")
        self.js("document.querySelector('.current-color-option').scrollIntoView({ block: 'center' })")

    def test_check_box_and_background_dots_keep_to_the_theme(self):
        for theme in ("light", "dark"):
            self.set_theme(theme)
            self.open_detail()
            panel = tuple(self.js("return getComputedStyle(document.querySelector('.detail-panel')).backgroundColor"
                                  ".match(/\\d+/g).slice(0, 3).map(Number)"))
            box = self.js("const r = document.querySelector('.current-color-option input').getBoundingClientRect();"
                          "return [r.left, r.top, r.right, r.bottom].map(Math.round)")
            for checked in (False, True):
                if self.js("return document.querySelector('.current-color-option input').checked") != checked:
                    self.click(".current-color-option input")
                    self.wait_js("return document.querySelector('.current-color-option input').checked === arguments[0]",
                                 checked)
                _, _, rows = read_png(self.shot(f"current-color-{'on' if checked else 'off'}"))
                left, top, right, bottom = box
                centre = rows[(top + bottom) // 2][(left + right) // 2]
                edge = max(difference(rows[y][(left + right) // 2], panel) for y in range(top - 1, top + 3))
                self.assertGreaterEqual(edge, 40, f"{theme}: the check box has no edge")
                if checked:
                    self.assertGreaterEqual(difference(centre, panel), 40, f"{theme}: a checked box looks unchecked")
                else:
                    self.assertLessEqual(difference(centre, panel), 30,
                                         f"{theme}: the unchecked box is {centre} on the panel {panel}")
            self.click(".current-color-option input")

            backgrounds = {"light": [hex_rgb("#ffffff")], "dark": [hex_rgb("#1c1f1d")],
                           "checker": [hex_rgb("#ffffff"), hex_rgb("#e6e8e5")]}
            labels = {"light": "浅色底板", "dark": "深色底板", "checker": "透明棋盘格底板"}
            self.js("document.querySelector('.detail-panel .preview').scrollIntoView({ block: 'center' })")
            for background, colours in backgrounds.items():
                self.click(f".preview-backgrounds [aria-label='{labels[background]}']")
                self.wait_js("return document.querySelector('.detail-panel .preview').classList.contains(arguments[0])",
                             f"preview--{background}")
                dots = self.js("return [...document.querySelectorAll('.preview-backgrounds .bg-dot')].map((d) => {"
                               " const r = d.getBoundingClientRect();"
                               " return [d.getAttribute('aria-label'), Math.round(r.left + r.width / 2), Math.round(r.top)]; })")
                _, _, rows = read_png(self.shot(f"preview-dots-{background}"))
                for label, x, top in dots:
                    edge = max(min(difference(rows[y][x], c) for c in colours) for y in range(top - 2, top + 3))
                    self.assertGreaterEqual(edge, 60, f"{theme}: the dot {label} fades into the {background} preview")
            self.click(f".preview-backgrounds [aria-label='{labels['light']}']")


class EnglishVisuals(ChineseVisuals):
    """The same screens in English, without the sweep over every card (the
    cards do not depend on the language)."""

    language = "en"

    def test_illustration_cards_hold_their_drawings(self):
        self.shoot_standing_figures()


if __name__ == "__main__":
    unittest.main()
