"""The page in a narrow window, down to the window's minimum width of 900 px:
the icons view's search row and footer fit beside the open detail panel (the
style switch inside the window, the footer on one line, no horizontal
scrollbar), and every colour preset of the detail panel keeps a visible edge
against the panel in both themes; the illustrations view's footer and detail
preview fit as well. Screenshots in both languages and both themes, with the
detail panel closed and open."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import WebDriverError  # noqa: E402
from page_support import PageTestCase  # noqa: E402

MIN_WIDTH = 900
MIN_HEIGHT = 600
HEIGHT = 700

SETTLED = ("const grid = document.querySelector('.icon-grid-scroll');"
           "const footer = document.querySelector('.icons-footer');"
           "if (!grid || !footer || /搜索中|Searching/.test(footer.textContent)) return false;"
           "const width = grid.clientWidth - 16;"
           "const columns = width < 120 ? Number(grid.dataset.columns) : Math.max(2, Math.min(10, Math.floor(width / 96)));"
           "return Number(grid.dataset.columns) === columns && document.querySelectorAll('.icon-card').length > 0")

# Everything that breaks the row layout, as a list of readable findings.
LAYOUT_FAULTS = """
const faults = [];
const box = (e) => e.getBoundingClientRect();
const shown = (e) => { const r = box(e); return r.width > 0 && r.height > 0; };
const main = document.querySelector('.icons-main');
const inner = box(main);
const right = inner.right - parseFloat(getComputedStyle(main).paddingRight);
const inside = (name, e) => {
  const r = box(e);
  if (r.left < 0 || r.right > innerWidth + 0.5 || r.right > right + 0.5)
    faults.push(`${name} [${Math.round(r.left)}, ${Math.round(r.right)}] outside [0, ${Math.round(right)}]`);
};
const unclipped = (name, e) => {
  if (e.scrollWidth > e.clientWidth + 1) faults.push(`${name} overflows: ${e.scrollWidth} > ${e.clientWidth}`);
};
const switcher = document.querySelector('.style-switch');
inside('style switch', switcher);
for (const b of switcher.querySelectorAll('button')) inside(`style button ${b.title}`, b);
unclipped('toolbar', document.querySelector('.toolbar'));
unclipped('search field', document.querySelector('.search-box'));
const footer = document.querySelector('.icons-footer');
inside('footer', footer);
unclipped('footer', footer);
// One line: every shown part of the footer shares the pager's line, and the
// count is one unclipped line of text.
const line = box(footer.querySelector('.pager'));
for (const e of footer.querySelectorAll('.icons-total, .pager > *, .pager-jump > *')) {
  if (!shown(e)) continue;
  inside(`footer part ${e.className || e.tagName}`, e);
  const r = box(e);
  if (r.top < line.top - 1 || r.bottom > line.bottom + 1)
    faults.push(`footer part ${e.className || e.tagName} off the line: ${Math.round(r.top)}..${Math.round(r.bottom)}`);
}
// The toolbar and the footer are one line of fixed height: all they show
// lies within it.
for (const row of [document.querySelector('.icons-main > .toolbar'), footer]) {
  const r = box(row);
  for (const e of row.querySelectorAll('*')) {
    if (!shown(e) || e.closest('.search-popover')) continue;
    const p = box(e);
    if (p.top < r.top - 0.5 || p.bottom > r.bottom + 0.5)
      faults.push(`${row.className} part ${e.className?.baseVal ?? e.className ?? e.tagName} beyond its height: ${Math.round(p.top)}..${Math.round(p.bottom)} in ${Math.round(r.top)}..${Math.round(r.bottom)}`);
  }
}
const total = footer.querySelector('.icons-total');
const range = document.createRange();
range.selectNodeContents(total);
const tops = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
if (tops.size !== 1) faults.push(`count on ${tops.size} lines: ${total.textContent}`);
unclipped('count', total);
for (const [name, e] of [['page', document.documentElement], ['grid', document.querySelector('.icon-grid-scroll')],
                         ['detail panel', document.querySelector('.detail-scroll')]]) {
  if (e) unclipped(name, e);
}
return faults;
"""

# Where the shown toast overlaps the pager or the detail panel, or leaves the
# bottom centre of the main column above the footer; null when it is gone.
TOAST_FAULTS = """
const toast = document.querySelector('[role=status].toast');
if (!toast) return null;
const box = (e) => e.getBoundingClientRect();
const t = box(toast);
const meets = (r) => t.left < r.right && r.left < t.right && t.top < r.bottom && r.top < t.bottom;
const faults = [];
for (const [name, e] of [['pager', document.querySelector('.icons-footer .pager')], ['detail panel', document.querySelector('.detail-panel')]]) {
  if (e && meets(box(e))) faults.push(`toast ${JSON.stringify([t.left, t.top, t.right, t.bottom])} over the ${name}`);
}
const main = box(document.querySelector('.icons-main'));
if (Math.abs((t.left + t.right) / 2 - (main.left + main.right) / 2) > 1) faults.push('toast off the centre of the main column');
if (t.left < main.left || t.right > main.right) faults.push('toast wider than the main column');
if (t.bottom > box(document.querySelector('.icons-footer')).top) faults.push('toast below the top of the footer');
return faults;
"""


# What of the open detail panel (the selector) the window clips: the panel
# beyond the window, a part beyond its area's content box (the scroll bar of
# the web view is drawn over the scroll area's right padding, which keeps the
# content clear of it), or a part its own box cuts without a tooltip.
PANEL_FAULTS = """
const faults = [];
const box = (e) => e.getBoundingClientRect();
const label = (e) => `${e.tagName.toLowerCase()}.${e.className?.baseVal ?? e.className} "${e.textContent.trim().slice(0, 20)}"`;
const panel = document.querySelector(arguments[0]);
const p = box(panel);
if (p.left < 0 || p.top < 0 || p.right > innerWidth + 0.5 || p.bottom > innerHeight + 0.5)
  faults.push(`panel [${[p.left, p.top, p.right, p.bottom].map(Math.round)}] outside the window ${innerWidth}x${innerHeight}`);
const inside = (area, parts) => {
  const a = box(area);
  const style = getComputedStyle(area);
  const left = a.left + area.clientLeft + parseFloat(style.paddingLeft);
  const right = a.left + area.clientLeft + area.clientWidth - parseFloat(style.paddingRight);
  for (const e of parts) {
    const r = box(e);
    // Not drawn: a closed disclosure's content keeps its boxes.
    if (r.width === 0 || r.height === 0 || !e.checkVisibility({ visibilityProperty: true })) continue;
    if (r.left < left - 0.5 || r.right > right + 0.5)
      faults.push(`${label(e)} [${Math.round(r.left)}, ${Math.round(r.right)}] outside [${Math.round(left)}, ${Math.round(right)}]`);
    if (getComputedStyle(e).overflowX !== 'visible' && e.scrollWidth > e.clientWidth + 1 && !e.title)
      faults.push(`${label(e)} cut: ${e.scrollWidth} > ${e.clientWidth}`);
  }
};
const header = panel.querySelector('.detail-header');
inside(header, header.querySelectorAll('*'));
const scroll = panel.querySelector('.detail-scroll');
if (scroll.scrollWidth > scroll.clientWidth + 1) faults.push(`scroll area overflows: ${scroll.scrollWidth} > ${scroll.clientWidth}`);
inside(scroll, scroll.querySelectorAll('*'));
return faults;
"""


def rgb(path, x, y):
    out = subprocess.run(["convert", path, "-format", f"%[fx:int(255*p{{{x},{y}}}.r)] %[fx:int(255*p{{{x},{y}}}.g)]"
                          f" %[fx:int(255*p{{{x},{y}}}.b)]", "info:"], capture_output=True, text=True, check=True)
    return tuple(int(v) for v in out.stdout.split())


class NarrowWindow(PageTestCase):
    language = "zh"
    # The preset named for a theme is the one that matches its panel.
    FADING_PRESET = {"light": "纯白", "dark": "深墨"}
    SWITCH_NAMES = ["全部样式", "线性", "面性"]

    @classmethod
    def open_app(cls):
        super().open_app()
        cls.wd.session_request("POST", "/window/rect", {"width": MIN_WIDTH, "height": HEIGHT})
        cls.wd.wait_js("return innerWidth === arguments[0]", MIN_WIDTH)

    def set_width(self, width):
        self.wd.session_request("POST", "/window/rect", {"width": width, "height": HEIGHT})
        self.wait_js("return innerWidth === arguments[0]", width)
        self.wait_js(SETTLED)

    def go_to_page(self, page):
        """Walks the pager button by button to the page (the widest pager is
        a middle page with gaps on both sides)."""
        current = self.js("return Number(document.querySelector('.pager [aria-current=page]').textContent)")
        while current < page:
            target = max(n for n in self.js("return [...document.querySelectorAll('.pager-button[aria-label^=\"第 \"]')]"
                                            ".map((b) => Number(b.textContent))") if n <= page)
            self.click(f".pager-button[aria-label='第 {target} 页']")
            self.wait_js("return document.querySelector('.pager [aria-current=page]')?.textContent === arguments[0]",
                         str(target))
            self.wait_js(SETTLED)
            current = target

    def assert_fits(self, state):
        self.wait_js(SETTLED)
        faults = self.js(LAYOUT_FAULTS)
        self.assertEqual(faults, [], f"{state}: {faults}")

    def open_detail(self):
        # The first card in view. A grid scrolled down (closing the panel
        # keeps the card chosen last in view) goes back to the top after the
        # paint of a new answer: a card found before that is rebuilt under
        # the click, and is looked for again.
        # A width that takes the focused card's icon off the page gives the
        # focus to the search field, whose popover covers the first row; a
        # user would click it away.
        self.js("if (document.activeElement?.matches('input[type=search]')) document.activeElement.blur()")
        for _ in range(5):
            self.js("const top = document.querySelector('.icon-grid-scroll').getBoundingClientRect().top;"
                    "document.querySelector('[data-test-card]')?.removeAttribute('data-test-card');"
                    "[...document.querySelectorAll('.icon-card')].find((c) => c.getBoundingClientRect().top >= top)"
                    ".setAttribute('data-test-card', '')")
            try:
                self.click("[data-test-card]")
                break
            except WebDriverError as error:
                if "stale element" not in str(error) and "no such element" not in str(error):
                    raise
        else:
            self.fail("the grid never came to rest")
        self.wait_js("return !!document.querySelector('.detail-panel')")
        self.wait_js(SETTLED)

    def close_detail(self):
        self.click(".detail-panel .collapse-button")
        self.wait_js("return !document.querySelector('.detail-panel')")
        self.wait_js(SETTLED)

    def assert_presets_visible(self, theme, shot):
        """Each preset's outermost pixels differ from the panel behind it."""
        panel = tuple(self.js("return getComputedStyle(document.querySelector('.detail-panel')).backgroundColor"
                              ".match(/\\d+/g).slice(0, 3).map(Number)"))
        points = self.js("return [...document.querySelectorAll('.swatches[role=group] .swatch:not(.swatch-add)')]"
                         ".slice(0, 6).map((s) => { const r = s.getBoundingClientRect();"
                         " return [s.title, Math.round(r.left + r.width / 2), Math.ceil(r.top)]; })")
        self.assertEqual(len(points), 6)
        for title, x, y in points:
            edge = rgb(shot, x, y)
            contrast = max(abs(a - b) for a, b in zip(edge, panel))
            self.assertGreaterEqual(contrast, 24, f"{theme}: the swatch {title} blends into the panel: {edge} on {panel}")
        self.assertTrue(any(t.startswith(self.FADING_PRESET[theme]) for t, *_ in points))

    def assert_current_page_keeps_accent(self, theme):
        """The pointer rests on the page button it has just clicked: that
        button, now the current page's, keeps its accent under the pointer
        (its white number would vanish on the hover colour)."""
        hovered, background, accent = self.js(
            "const current = document.querySelector('.pager [aria-current=page]');"
            "const probe = document.createElement('span');"
            "probe.style.background = 'var(--accent)';"
            "current.parentElement.append(probe);"
            "const accent = getComputedStyle(probe).backgroundColor;"
            "probe.remove();"
            "return [current.matches(':hover'), getComputedStyle(current).backgroundColor, accent]")
        self.assertTrue(hovered, f"{theme}: the pointer is not on the current page's button")
        self.assertEqual(background, accent, f"{theme}: the hovered current page loses its accent")

    def test_icons_view_fits_the_narrow_window(self):
        lang = self.language
        for theme in ("light", "dark"):
            self.set_theme(theme)
            self.set_width(MIN_WIDTH)
            self.go_to_page(10)
            name = f"{lang}-{theme}-narrow"
            self.assert_fits(f"{name} closed")
            self.screenshot(f"{name}-icons")
            self.assert_current_page_keeps_accent(theme)
            self.open_detail()
            self.assert_fits(f"{name} detail")
            shot = self.screenshot(f"{name}-icons-detail")
            self.assert_presets_visible(theme, shot)
            # The width at which the clipped switch was first reported.
            self.set_width(950)
            self.assert_fits(f"{lang}-{theme}-950 detail")
            self.screenshot(f"{lang}-{theme}-950-icons-detail")
            self.close_detail()
            self.assert_fits(f"{lang}-{theme}-950 closed")
            # Without the set sidebar the pager has room for its jump form again.
            self.set_width(MIN_WIDTH)
            self.open_detail()
            self.click_label("收起分组侧栏" if lang == "zh" else "Hide Sidebar")
            self.wait_js("return document.querySelector('.library-sidebar').offsetWidth === 0")
            self.assert_fits(f"{name} detail, no sidebar")
            self.assertTrue(self.js("return document.querySelector('.pager-jump').offsetWidth > 0"))
            self.screenshot(f"{name}-icons-detail-no-sidebar")
            self.click_label("展开分组侧栏" if lang == "zh" else "Show Sidebar")
            self.close_detail()
        self.js("localStorage.removeItem('kemrit-theme')")
        # The narrow switch shows glyphs only but keeps its names for
        # tooltips and screen readers.
        names = self.js("return [...document.querySelectorAll('.style-switch button')]"
                        ".map((b) => b.getAttribute('aria-label') || b.textContent)")
        self.assertEqual(names, self.SWITCH_NAMES)

    def test_a_toast_clears_the_pager_and_the_panel(self):
        # The toast stands at the bottom centre of the main column, above its
        # footer; a click on the pager beneath it lands on the pager.
        lang = self.language
        for theme in ("light", "dark"):
            self.set_theme(theme)
            for width in (1280, MIN_WIDTH):
                self.set_width(width)
                for panel in (False, True):
                    self.show_toast_over_the_pager(f"{lang}-{theme}-{width}-toast{'-detail' if panel else ''}", panel)
            self.set_width(MIN_WIDTH)
        self.js("localStorage.removeItem('kemrit-theme')")

    def show_toast_over_the_pager(self, name, panel):
        # A toast lasts 3 s: on a loaded machine it may be gone before the
        # click, which then proves nothing; such a round is tried again.
        for _ in range(4):
            if self.exists(".detail-panel"):
                self.close_detail()
            if panel:
                self.open_detail()
            self.go_to_page(3)
            self.js("document.querySelectorAll('.quick-copy')[1].click()")
            self.wait_js("return !!document.querySelector('[role=status].toast')")
            faults = self.js(TOAST_FAULTS)
            if faults is None:
                continue
            self.assertEqual(faults, [], name)
            self.screenshot(name)
            self.js("window.__toast_at_press = null; window.addEventListener('pointerdown',"
                    " () => { window.__toast_at_press = !!document.querySelector('[role=status].toast'); },"
                    " { capture: true, once: true })")
            self.click("[aria-label='上一页']")
            self.wait_js("return document.querySelector('.pager [aria-current=page]')?.textContent === '2'")
            if self.js("return window.__toast_at_press"):
                self.wait_js(SETTLED)
                return
        self.fail(f"{name}: the toast never lasted until the click")

    def test_illustrations_view_fits_the_narrow_window(self):
        self.set_theme("light")
        self.set_width(MIN_WIDTH)
        self.click_rail("插画库" if self.language == "zh" else "Illustrations")
        self.wait_js("return !!document.querySelector('.illustration-card')")
        # A wide picture: the preview scales it down into its frame.
        self.click(".illustration-card[data-id='flowbite/404-not-found-shopping']")
        self.wait_js("const i = document.querySelector('.illustration-preview-image');"
                     "return !!i && i.complete && i.naturalWidth > 0")
        faults = self.js("""
const faults = [];
const box = (e) => e.getBoundingClientRect();
const footer = document.querySelector('.illustrations-footer');
const main = document.querySelector('.illustrations-main');
const right = box(main).right - parseFloat(getComputedStyle(main).paddingRight);
if (footer.scrollWidth > footer.clientWidth + 1) faults.push(`footer overflows: ${footer.scrollWidth} > ${footer.clientWidth}`);
const line = box(footer.querySelector('.pager'));
for (const e of footer.querySelectorAll('.illustrations-total, .pager > *')) {
  const r = box(e);
  if (r.width === 0) continue;
  if (r.top < line.top - 1 || r.bottom > line.bottom + 1 || r.right > right + 0.5)
    faults.push(`footer part ${e.className} off its line: ${JSON.stringify([r.left, r.top, r.right, r.bottom])}`);
}
const frame = box(document.querySelector('.illustration-preview'));
const image = box(document.querySelector('.illustration-preview-image'));
if (image.top < frame.top || image.bottom > frame.bottom || image.left < frame.left || image.right > frame.right)
  faults.push(`preview image ${JSON.stringify([image.left, image.top, image.right, image.bottom])}`
              + ` outside its frame ${JSON.stringify([frame.left, frame.top, frame.right, frame.bottom])}`);
const scroll = document.querySelector('.illustration-detail .detail-scroll');
if (scroll.scrollWidth > scroll.clientWidth + 1) faults.push(`detail panel overflows: ${scroll.scrollWidth}`);
return faults;""")
        self.screenshot(f"{self.language}-light-narrow-illustrations-detail")
        self.assertEqual(faults, [])
        self.click_rail("图标库" if self.language == "zh" else "Icons")
        self.js("localStorage.removeItem('kemrit-theme')")


class SmallestWindow(PageTestCase):
    """The window at its least size, 900 x 600: both detail panels open show
    all they hold, the stroke control's unit included."""
    language = "zh"

    def t(self, zh, en):
        return en if self.language == "en" else zh

    @classmethod
    def open_app(cls):
        super().open_app()
        cls.wd.session_request("POST", "/window/rect", {"width": MIN_WIDTH, "height": MIN_HEIGHT})
        cls.wd.wait_js("return innerWidth === arguments[0] && innerHeight === arguments[1]", MIN_WIDTH, MIN_HEIGHT)

    def tearDown(self):
        self.js("localStorage.removeItem('kemrit-theme')")

    def assert_unclipped(self, panel, name):
        # The panel scrolls: the window leaves it less than its height.
        self.assertTrue(self.js("const s = document.querySelector(arguments[0] + ' .detail-scroll');"
                                "return s.scrollHeight > s.clientHeight", panel),
                        f"{name}: the panel has no scroll bar to test against")
        faults = self.js(PANEL_FAULTS, panel)
        for part in ("top", ".alias-editor", "bottom"):
            self.js("const scroll = document.querySelector(arguments[0] + ' .detail-scroll');"
                    "const part = scroll.querySelector(arguments[1]);"
                    "if (part) part.scrollIntoView({ block: 'center' });"
                    "else scroll.scrollTop = arguments[1] === 'top' ? 0 : scroll.scrollHeight", panel, part)
            if part == "top" or part == "bottom" or self.exists(f"{panel} {part}"):
                self.screenshot(f"{name}-{part.strip('.')}")
        self.assertEqual(faults, [], name)

    def test_detail_panels_show_all_they_hold(self):
        lang = self.language
        for theme in ("light", "dark"):
            self.set_theme(theme)
            # An icon drawn with strokes: the panel has its stroke control.
            # The set list comes in after the theme's reload.
            self.wait_js("return !!document.querySelector(\".sidebar-set[data-prefix='lucide']\")")
            self.click(".sidebar-set[data-prefix='lucide']")
            # The set's own answer shown: every card is one of its icons (the
            # answer before it stays on the grid until then, its cards already
            # drawn without their set's name).
            self.wait_js("const cards = [...document.querySelectorAll('.icon-card')];"
                         "return document.querySelector('.workspace-heading')?.textContent === 'Lucide'"
                         " && cards.length > 0 && cards.every((c) => / Lucide /.test(c.getAttribute('aria-label')))")
            self.click(".icon-card")
            self.wait_js("return !!document.querySelector('.detail-panel .stroke-control .unit')")
            # A width in effect adds its value to the heading; the alias
            # editor open adds its field and button.
            self.click(".stroke-control .segmented button:last-child")
            self.wait_js("return !!document.querySelector('.stroke-value')")
            if not self.js("return document.querySelector('.alias-disclosure').open"):
                self.click(".alias-disclosure summary")
            self.wait_js("return !!document.querySelector('.alias-editor input')?.checkVisibility()")
            self.assert_unclipped(".detail-panel", f"{lang}-{theme}-smallest-icon-detail")

            self.click_rail(self.t("插画库", "Illustrations"))
            self.wait_js("return !!document.querySelector('.illustration-card')")
            self.click(".illustration-card[data-id='flowbite/404-not-found-shopping']")
            self.wait_js("return !!document.querySelector('.illustration-detail .recolor-swatch')")
            self.assert_unclipped(".illustration-detail", f"{lang}-{theme}-smallest-illustration-detail")
            self.click(".illustration-detail .collapse-button")
            self.click_rail(self.t("图标库", "Icons"))
            self.wait_js("return !!document.querySelector('.icon-card')")


class SmallestWindowEnglish(SmallestWindow):
    language = "en"


class NarrowWindowEnglish(NarrowWindow):
    language = "en"
    SWITCH_NAMES = ["全部样式", "Line", "Solid"]


if __name__ == "__main__":
    unittest.main()
