"""The page by keyboard on the real application, with real key presses: the
icon grid's arrows (the focus follows the selection to its card, to the new
page's first or last card on a page turn, and stays in the rebuilt detail
panel), the focus after a menu, a dialog or an action closes (never the
page's body), the keys of the menus and the contrast of their focused item,
and the icon card's menu from the keyboard; in Chinese and English, with
screenshots of the focused menu item and the trash heading in both themes."""

import json
import math
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from page_support import PageTestCase  # noqa: E402
from test_page_icons import SETTLED  # noqa: E402

ACTIVE = ("const a = document.activeElement;"
          "return a ? {tag: a.tagName, cls: a.className, label: a.getAttribute('aria-label'), text: a.textContent.trim().slice(0, 40),"
          " body: a === document.body} : null")
SVG = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M4 12h16M12 4v16" stroke="currentColor"/></svg>'


def colour(text):
    """[r, g, b, a] of a computed CSS colour."""
    parts = [float(p) for p in text[text.index("(") + 1:text.index(")")].split(",")]
    return parts + [1.0] if len(parts) == 3 else parts


def over(top, under):
    a = top[3]
    return [top[i] * a + under[i] * (1 - a) for i in range(3)] + [1.0]


def contrast(x, y):
    def luminance(c):
        linear = [v / 255 / 12.92 if v / 255 <= 0.04045 else ((v / 255 + 0.055) / 1.055) ** 2.4 for v in c[:3]]
        return 0.2126 * linear[0] + 0.7152 * linear[1] + 0.0722 * linear[2]
    light, dark = sorted([luminance(x), luminance(y)], reverse=True)
    return (light + 0.05) / (dark + 0.05)


class KeysCase(PageTestCase):
    """Shared steps; the language classes at the end run them."""

    def t(self, zh, en):
        return en if self.language == "en" else zh

    def active(self):
        return self.js(ACTIVE)

    def wait_focus(self, css, *args, message=None):
        """Waits until the element the script `css` finds (a selector, or a
        script returning an element when it starts with 'return') has the
        focus; the body never counts."""
        finder = css if css.startswith("return") else f"return document.querySelector({json.dumps(css)})"
        self.wait_js(f"const expected = (() => {{ {finder} }})(...arguments);"
                     "return !!expected && document.activeElement === expected && expected !== document.body", *args,
                     message=message or f"the focus is not on {css} {args}: {self.active()}")

    def use_theme(self, theme):
        if self.js("return document.documentElement.dataset.theme") == theme:
            return
        self.js("localStorage.setItem('kemrit-theme', arguments[0])", theme)
        self.reload()
        self.wait_js("return document.documentElement.dataset.theme === arguments[0]", theme)

    def escape_everything(self):
        for _ in range(3):
            if not self.exists(".detail-panel, .illustration-detail, [role=menu], dialog[open]"):
                return
            self.js("document.querySelector('dialog[open]')?.dispatchEvent(new Event('cancel', {cancelable: true}))")
            self.js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))")

    def icons_view(self):
        """All icons, no selection, page 1, the grid settled; the window has the keyboard."""
        self.escape_everything()
        if not self.exists(".icons-main") or self.exists(".trash-main, .illustrations-main"):
            self.click_rail(self.t("图标库", "Icons"))
        self.wait_js("return !!document.querySelector('.icons-main .icon-grid-scroll')")
        self.wait_js("return !!document.querySelector('.icons-sidebar .sidebar-entry')", timeout=60)
        self.js("document.querySelector('.icons-sidebar .sidebar-entry').click()")
        if self.exists(".icons-main .search-clear"):
            self.click(".icons-main .search-clear")
        self.js("document.activeElement?.blur?.()")
        if self.js("return document.querySelector('.pager [aria-current=page]')?.textContent !== '1'"):
            self.js("document.querySelector(\"[aria-label='第 1 页']\").click()")
        self.wait_js(SETTLED + "return settled() && document.querySelectorAll('.icon-card').length > 0"
                     " && !document.querySelector('.detail-panel')"
                     " && document.querySelector('.pager [aria-current=page]')?.textContent === '1'")
        self.wd.focus_window(self.display)

    def select_card(self, script):
        """Clicks the card the script returns (with the panel open, so the
        grid no longer changes its width) and focuses it; its icon id."""
        if not self.exists(".detail-panel"):
            self.click(".icon-card")
            self.wait_js(SETTLED + "return !!document.querySelector('.detail-panel') && settled()")
        # The card may lie below the rows in the document: scroll down until it is there.
        icon = self.wait_js(f"const card = (() => {{ {script} }})();"
                            "if (!card) { const area = document.querySelector('.icon-grid-scroll'); area.scrollTop += area.clientHeight; return null; }"
                            "card.scrollIntoView({block: 'nearest'}); return card.dataset.iconId")
        self.click(f".icon-card[data-icon-id='{icon}']")
        self.wait_js(SETTLED + "return document.querySelector('.icon-card.selected')?.dataset.iconId === arguments[0] && settled()", icon)
        self.js("document.querySelector(\".icon-card[data-icon-id='\" + arguments[0] + \"']\").focus()", icon)
        self.wait_focus(f".icon-card[data-icon-id='{icon}']")
        return icon

    def page_ids(self, page):
        """The icon ids of a page of all icons, as the grid asks for it now."""
        columns = int(self.js("return document.querySelector('.icon-grid-scroll').dataset.columns"))
        size = math.ceil(480 / columns) * columns
        answer = self.wd.invoke("search", {"query": "", "library": None, "favorites": False, "page": page,
                                           "style": "all", "pageSize": size})["ok"]
        return [str(icon["id"]) for icon in answer["items"]]

    def illustrations_view(self):
        self.escape_everything()
        if not self.exists(".illustrations-main"):
            self.click_rail(self.t("插画库", "Illustrations"))
        self.wait_js("return !!document.querySelector('.illustrations-sidebar .sidebar-entry')", timeout=60)
        self.js("document.querySelector('.illustrations-sidebar .sidebar-entry').click(); document.activeElement?.blur?.()")
        if self.js("return document.querySelector('.illustrations-main .pager [aria-current=page]')?.textContent !== '1'"):
            self.js("document.querySelector(\".illustrations-main [aria-label='第 1 页']\").click()")
        self.wait_js("return document.querySelectorAll('.illustration-card').length > 0"
                     " && document.querySelector('.illustrations-main .pager [aria-current=page]')?.textContent === '1'",
                     timeout=60)
        self.wd.focus_window(self.display)

    def open_trash(self):
        if self.exists(".trash-main"):
            self.click_rail(self.t("图标库", "Icons"))
            self.wait_js("return !document.querySelector('.trash-main')")
        self.click_rail(self.t("回收站", "Trash"))
        self.wait_js("return !!document.querySelector('.trash-main') && !document.querySelector('.trash-loading')"
                     " && !document.querySelector('.trash-main [aria-busy=true]')")
        self.wd.focus_window(self.display)

    def removed_custom_sets(self, *names):
        """Custom sets made and moved to the trash; their prefixes."""
        prefixes = []
        for name in names:
            made = self.wd.invoke("import_custom_icons", {"libraryName": name, "items": [{"name": "plus", "svg": SVG}]})["ok"]
            self.wd.invoke("remove_library", {"prefix": made["prefix"]})
            prefixes.append(made["prefix"])
        return prefixes

    def focus(self, css):
        self.js("document.querySelector(arguments[0]).focus()", css)
        self.wait_focus(css)

    # --- the grid's arrows -------------------------------------------------

    def test_arrows_move_the_focus_with_the_selection(self):
        self.icons_view()
        first = self.select_card("return document.querySelector('.icon-card')")
        columns = int(self.js("return document.querySelector('.icon-grid-scroll').dataset.columns"))
        ids = self.page_ids(0)
        at = ids.index(first)
        # From a card: the focus goes with the selection.
        for key, step in (("Right", 1), ("Down", columns), ("Left", -1), ("Up", -columns)):
            self.keys(key)
            at += step
            self.wait_js("return document.querySelector('.icon-card.selected')?.dataset.iconId === arguments[0]", ids[at])
            self.wait_focus(".icon-card.selected", message=f"{key}: the focus stayed behind: {self.active()}")
        # From a control of the panel: the same control of the panel built for the next icon.
        for control in (".detail-panel .favorite-button", ".detail-panel [data-detail-collapse]",
                        ".detail-panel .strip-size:nth-child(2)"):
            self.focus(control)
            self.keys("Right")
            at += 1
            self.wait_js("return document.querySelector('.icon-card.selected')?.dataset.iconId === arguments[0]"
                         " && document.querySelector('.detail-name')?.textContent === arguments[1]",
                         ids[at], self.js("return document.querySelector(\".icon-card[data-icon-id='\" + arguments[0] + \"']"
                                          " .icon-card-name\").textContent", ids[at]))
            self.wait_focus(control, message=f"{control}: the focus left the panel: {self.active()}")
        # A page turn: the last card of page 1, Right, then the first card of page 2.
        last = self.select_card("return document.querySelector(\".icon-card[data-icon-id='\" + arguments[0] + \"']\")"
                                .replace("arguments[0]", json.dumps(ids[-1])))
        self.keys("Right")
        self.wait_js(SETTLED + "return document.querySelector('.pager [aria-current=page]')?.textContent === '2' && settled()")
        second = self.page_ids(1)
        self.wait_focus(f".icon-card[data-icon-id='{second[0]}']", message=f"Right past the end: {self.active()}")
        # Left turns back (the selection is not on page 2): the last card of page 1, in view.
        self.keys("Left")
        self.wait_js(SETTLED + "return document.querySelector('.pager [aria-current=page]')?.textContent === '1' && settled()")
        self.wait_focus(f".icon-card[data-icon-id='{last}']", message=f"Left back: {self.active()}")
        self.wait_js("const card = document.activeElement.getBoundingClientRect();"
                     "const area = document.querySelector('.icon-grid-scroll').getBoundingClientRect();"
                     "return card.top >= area.top - 1 && card.bottom <= area.bottom + 1")
        self.screenshot(f"{self.language}-keys-grid-left-to-last-card")
        # The illustrations' page turn: the first card of the next page, the last of the one before.
        self.illustrations_view()
        self.focus(".illustration-card")
        self.keys("Right")
        self.wait_js("return document.querySelector('.illustrations-main .pager [aria-current=page]')?.textContent === '2'")
        self.wait_focus(".illustration-card")
        self.keys("Left")
        self.wait_js("return document.querySelector('.illustrations-main .pager [aria-current=page]')?.textContent === '1'")
        self.wait_focus("return [...document.querySelectorAll('.illustration-card')].at(-1)")

    # --- the focus after a close or an action ------------------------------

    def test_the_focus_after_a_close_or_an_action(self):
        cases = (
            ("Escape on an icon's menu", self.icon_menu_escape),
            ("a set restored in the trash", self.restore_a_set),
            ("the trash emptied", self.empty_the_trash),
            ("an illustration hidden", self.hide_an_illustration),
            ("a series removed", self.remove_a_series),
        )
        for name, case in cases:
            with self.subTest(name):
                case()

    def icon_menu_escape(self):
        self.icons_view()
        card = self.js("const card = document.querySelectorAll('.icon-card')[3]; card.focus(); return card.dataset.iconId")
        self.keys("Menu")
        self.wait_js("return !!document.querySelector('[role=menu]')")
        self.keys("Escape")
        self.wait_js("return !document.querySelector('[role=menu]')")
        self.wait_focus(f".icon-card[data-icon-id='{card}']")

    def restore_a_set(self):
        self.removed_custom_sets("Keys One", "Keys Two", "Keys Three")
        self.open_trash()
        rows = self.js("return [...document.querySelectorAll('.trash-row')].map((r) => r.dataset.key)")
        self.assertGreaterEqual(len(rows), 3, rows)
        restore = "return [...document.querySelector(`[data-key='${arguments[0]}'] .trash-actions`).children].find((b) => b.textContent === arguments[1])"
        label = self.t("恢复", "Restore")
        # The second row's restore button, by the keyboard: the third row's takes the focus.
        self.js(restore.replace("return ", "") + ".focus()", rows[1], label)
        self.wait_focus(restore, rows[1], label)
        self.keys("Return")
        self.wait_js("return !document.querySelector(`[data-key='${arguments[0]}']`)", rows[1])
        self.wait_focus(restore, rows[2], label)
        # The last row's: the one before it.
        self.keys("Return")
        self.wait_js("return !document.querySelector(`[data-key='${arguments[0]}']`)", rows[2])
        self.wait_focus(restore, rows[0], label)

    def empty_the_trash(self):
        for theme in ("light", "dark"):
            self.use_theme(theme)
            self.removed_custom_sets(f"Keys {theme}")
            self.open_trash()
            self.focus(".trash-heading .trash-purge")
            self.keys("Return")
            self.wait_focus("dialog[open] .secondary-button")
            self.keys("Tab")
            self.wait_focus("dialog[open] .danger-button")
            self.keys("Return")
            self.wait_js("return !document.querySelector('dialog[open]') && !document.querySelector('.trash-row, .trash-card')")
            self.wait_focus(".trash-heading h1")
            self.assertEqual(self.text_of(".trash-heading h1"), self.t("回收站", "Trash"))
            self.assertTrue(self.js("return document.activeElement.matches(':focus-visible')"
                                    " && getComputedStyle(document.activeElement).outlineStyle === 'solid'"))
            self.screenshot(f"{self.language}-{theme}-keys-trash-heading-focused")
        self.use_theme("light")

    def hide_an_illustration(self):
        self.illustrations_view()
        ids = self.js("return [...document.querySelectorAll('.illustration-card')].slice(0, 3).map((c) => c.dataset.id)")
        self.focus(f".illustration-card[data-id='{ids[1]}']")
        self.keys("Menu")
        self.wait_focus("[role=menu] [role=menuitem]")
        self.keys("Return")
        self.wait_focus("dialog[open] .secondary-button")
        self.keys("Tab")
        self.wait_focus("dialog[open] .danger-button")
        self.keys("Return")
        self.wait_js("return !document.querySelector('dialog[open]') && !document.querySelector(`[data-id='${arguments[0]}']`)", ids[1])
        self.wait_focus(f".illustration-card[data-id='{ids[2]}']")
        self.driver(("restore_illustration", {"id": ids[1]}))

    def remove_a_series(self):
        self.illustrations_view()
        series = self.js("return [...document.querySelectorAll('.sidebar-set')].slice(0, 3).map((e) => e.dataset.series)")
        self.focus(f".sidebar-set[data-series='{series[1]}']")
        self.keys("Menu")
        self.wait_focus("[role=menu] [role=menuitem]")
        self.keys("Down", "Return")
        self.wait_focus("dialog[open] .secondary-button")
        self.keys("Tab")
        self.wait_focus("dialog[open] .danger-button")
        self.keys("Return")
        self.wait_js("return !document.querySelector('dialog[open]') && !document.querySelector(`[data-series='${arguments[0]}']`)",
                     series[1])
        self.wait_focus(f".sidebar-set[data-series='{series[2]}']")
        self.driver(("restore_illustration", {"id": f"library/{series[1]}"}))
        self.illustrations_view_again()

    def illustrations_view_again(self):
        # The view reads the hidden ids as it opens.
        self.click_rail(self.t("图标库", "Icons"))
        self.wait_js("return !document.querySelector('.illustrations-main')")
        self.illustrations_view()

    # --- the menus' keys ---------------------------------------------------

    def menu_items(self):
        return self.js("return [...document.querySelectorAll('[role=menu] [role=menuitem]:not(:disabled)')].map((b) => b.textContent)")

    def walk_menu(self, opener):
        """Up/Down wrap, Home/End reach the ends, Escape gives the focus back to the opener."""
        items = self.menu_items()
        self.assertGreaterEqual(len(items), 2, items)
        last = len(items) - 1
        at = 0
        self.wait_focus("[role=menu] [role=menuitem]")
        for key, expected in (("Down", 1), ("End", last), ("Down", 0), ("Up", last), ("Home", 0), ("Up", last),
                              ("Up", last - 1)):
            self.keys(key)
            at = expected
            self.wait_js("return document.activeElement?.closest('[role=menu]') && document.activeElement.textContent === arguments[0]",
                         items[at], message=f"{key}: expected {items[at]!r}, the focus is on {self.active()}")
        self.keys("Escape")
        self.wait_js("return !document.querySelector('[role=menu]')")
        self.wait_focus(opener)

    def test_menus_answer_the_keys(self):
        for theme in ("light", "dark"):
            self.use_theme(theme)
            self.icons_view()
            card = self.js("const card = document.querySelectorAll('.icon-card')[2]; card.focus(); return card.dataset.iconId")
            card_css = f".icon-card[data-icon-id='{card}']"
            self.keys("Menu")
            self.walk_menu(card_css)
            # The focused item's ring against the menu and the item's fill.
            self.keys("Menu")
            self.wait_focus("[role=menu] [role=menuitem]")
            self.keys("Down")
            ring = self.js("const item = document.activeElement; const s = getComputedStyle(item);"
                           "const menu = getComputedStyle(item.closest('[role=menu]'));"
                           "return {width: s.outlineWidth, style: s.outlineStyle, colour: s.outlineColor,"
                           " fill: s.backgroundColor, menu: menu.backgroundColor, visible: item.matches(':focus-visible')}")
            self.assertTrue(ring["visible"], ring)
            self.assertEqual((ring["width"], ring["style"]), ("2px", "solid"), ring)
            background = colour(ring["menu"])
            fill = over(colour(ring["fill"]), background)
            indicator = over(colour(ring["colour"]), fill)
            ratios = (contrast(indicator, background), contrast(indicator, fill))
            print(f"{self.language} {theme}: ring {ring['colour']} on menu {ring['menu']} {ratios[0]:.2f}:1,"
                  f" on the item's fill {ratios[1]:.2f}:1", file=sys.stderr)
            self.assertGreaterEqual(min(ratios), 3, ring)
            self.screenshot(f"{self.language}-{theme}-keys-menu-item-focused")
            self.keys("Escape")
            self.wait_focus(card_css)
            # The set menu and the series menu share the keys.
            self.focus(".sidebar-set[data-prefix='lucide']")
            self.keys("shift+F10")
            self.walk_menu(".sidebar-set[data-prefix='lucide']")
        self.illustrations_view()
        entry = ".sidebar-set[data-series='mega-doodles']"
        self.focus(entry)
        self.keys("Menu")
        self.walk_menu(entry)
        self.use_theme("light")

    # --- the icon card's menu from the keyboard ----------------------------

    def corner_card(self, corner):
        """Focuses the first card, or the last card of a row scrolled to stand
        half out of the grid's bottom edge (the menu's own bounds hold it
        there); its icon id."""
        if corner == "top left":
            self.js("const area = document.querySelector('.icon-grid-scroll'); area.scrollTop = 0;")
        else:
            self.js("const area = document.querySelector('.icon-grid-scroll'); const box = area.getBoundingClientRect();"
                    "const middle = (c) => { const r = c.getBoundingClientRect(); return (r.top + r.bottom) / 2; };"
                    "const below = [...document.querySelectorAll('.icon-card')].map(middle).filter((m) => m > box.bottom - 12);"
                    "area.scrollTop += Math.min(...below) - (box.bottom - 12);")
        self.wd.execute_async("const done = arguments[arguments.length - 1];"
                              "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
        finder = ("[...document.querySelectorAll('.icon-card')][0]" if corner == "top left" else
                  "[...document.querySelectorAll('.icon-card')].filter((c) => { const r = c.getBoundingClientRect();"
                  " return (r.top + r.bottom) / 2 < document.querySelector('.icon-grid-scroll').getBoundingClientRect().bottom; })"
                  ".sort((a, b) => b.getBoundingClientRect().bottom - a.getBoundingClientRect().bottom"
                  " || b.getBoundingClientRect().right - a.getBoundingClientRect().right)[0]")
        return self.js(f"const card = {finder}; card.focus({{preventScroll: true}}); return card.dataset.iconId")

    def test_the_card_menu_opens_from_the_keyboard(self):
        self.icons_view()
        clamped = {}
        for corner in ("top left", "bottom right"):
            for key in ("Menu", "shift+F10"):
                card = self.corner_card(corner)
                css = f".icon-card[data-icon-id='{card}']"
                self.wait_focus(css)
                self.keys(key)
                opened = self.wait_js("""
const menu = document.querySelector('[role=menu]');
if (!menu) return null;
const m = menu.getBoundingClientRect(); const c = document.querySelector(arguments[0]).getBoundingClientRect();
return {menu: [m.left, m.top], card: [c.right, (c.top + c.bottom) / 2], view: [innerWidth, innerHeight],
        label: menu.getAttribute('aria-label'), focused: document.activeElement.textContent,
        first: menu.querySelector('[role=menuitem]').textContent}""", css, message=f"{key} opened no menu on {corner}")
                (x, y), (right, middle), (width, height) = opened["menu"], opened["card"], opened["view"]
                self.assertAlmostEqual(x, min(right, width - 170), delta=1, msg=(corner, key, opened))
                self.assertAlmostEqual(y, min(middle, height - 160), delta=1, msg=(corner, key, opened))
                self.assertEqual(opened["focused"], opened["first"])
                self.assertEqual(opened["first"], self.t("复制 SVG", "Copy SVG"))
                clamped[corner] = (right > width - 170, middle > height - 160)
                if key == "Menu":
                    self.screenshot(f"{self.language}-keys-card-menu-{corner.replace(' ', '-')}")
                self.keys("Escape")
                self.wait_focus(css)
        self.assertEqual(clamped, {"top left": (False, False), "bottom right": (True, True)}, clamped)


class ChineseKeys(KeysCase):
    language = "zh"


class EnglishKeys(KeysCase):
    language = "en"


del KeysCase

if __name__ == "__main__":
    unittest.main()
