"""The trash screen on the real application: an empty and a filled trash
(removed built-in and custom sets, removed series, hidden and trashed
illustrations), a built-in set's preview of 48 icons, restore, purge and
emptying, and a custom set whose icon holds a link and a style element,
previewed without navigating or restyling the page; screenshots of every
state in both languages and both themes."""

import json
import os
import sqlite3
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import dbtool  # noqa: E402
from desktop_support import data_dir, remove_tree  # noqa: E402
from page_support import PageTestCase, js  # noqa: E402

HEX = "0123456789abcdef"
# The lists have arrived and every entry is on screen.
LOADED = ("return !!document.querySelector('.trash-main') && !document.querySelector('.trash-loading')"
          " && !document.querySelector('.trash-main [aria-busy=true]')")
TOP_DIALOG = "dialog[open]:last-of-type"


def icon_document(prefix, name, count, body='<path fill="none" stroke="currentColor" stroke-width="2" d="M4 12h16M12 4v16"/>'):
    return {"prefix": prefix, "info": {"name": name, "license": {"title": "MIT"}}, "width": 24, "height": 24,
            "icons": {f"glyph-{i:02d}": {"body": body} for i in range(count)}}


def imported_svg(n, title, collection):
    digest = (HEX[n % 16] * 64)
    return {"id": f"imported/{digest}", "name": digest, "title": title, "viewBox": "0 0 40 30", "collection": collection,
            "svg": ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 40 30">'
                    f'<rect width="40" height="30" rx="4" fill="#{HEX[n % 16] * 2}7755"/>'
                    '<circle cx="20" cy="15" r="8" fill="#f5c542"/></svg>')}


# An icon whose body holds a link and a style element (as a restored backup
# may hold it): shown as an image, neither may act on the page.
HOSTILE = ('<style>:root,body,.trash-main{background:#ff0000!important;color:#00ff00!important}'
           '*{display:none!important}</style>'
           '<a href="https://example.invalid/"><rect width="24" height="24" fill="currentColor"/></a>')


class TrashCase(PageTestCase):
    """A fresh HOME per class, with fixture documents written beside it."""

    @classmethod
    def setUpClass(cls):
        cls.fixtures = tempfile.mkdtemp(prefix="kemrit-trash-")
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        remove_tree(cls.fixtures)

    # --- data ---------------------------------------------------------------

    @property
    def db(self):
        return os.path.join(data_dir(self.home), "icons.sqlite")

    def install(self, document):
        path = os.path.join(self.fixtures, document["prefix"] + ".json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(document, f, ensure_ascii=False)
        return dbtool.run(self.db, "install", path)

    def call(self, cmd, args=None):
        """One command on this HOME's database; its answer, or a failure."""
        answer = self.driver((cmd, args or {}))[0]
        self.assertIn("ok", answer, f"{cmd}: {answer}")
        return answer["ok"]

    def catalog_items(self, library):
        return self.js("return fetch('/illustrations/catalog.json').then((r) => r.json())"
                       ".then((c) => c.items.filter((i) => i.library === arguments[0]))", library)

    # --- the screen ---------------------------------------------------------

    def open_trash(self):
        """Opens the trash afresh (it reads its lists as it opens) and waits
        until they are painted: the rows skip their rendering until then, and
        their buttons take clicks only from that frame on."""
        icons, trash = ("Icons", "Trash") if self.language == "en" else ("图标库", "回收站")
        if self.exists(".trash-main"):
            self.click_rail(icons)
            self.wait_js("return !document.querySelector('.trash-main')")
        painted = self.js("return performance.getEntriesByName('kemrit-trash-painted').length")
        self.click_rail(trash)
        self.wait_js(LOADED + " && performance.getEntriesByName('kemrit-trash-painted').length > arguments[0]", painted)

    def setUp(self):
        # What an earlier test left open (the page's Escape, newest first).
        for _ in range(3):
            if not self.js("const open = [...document.querySelectorAll('dialog[open]')].pop();"
                           "if (!open) return false;"
                           "open.dispatchEvent(new Event('cancel', {cancelable: true})); return true"):
                break
        self.wait_dialogs(0)

    def set_theme(self, theme):
        # A script's click: an open dialog makes the rail inert to the pointer.
        for _ in range(3):
            if self.js("return document.documentElement.dataset.theme") == theme:
                return
            self.js("document.querySelector('nav.workspace-rail button:last-child').click()")
        self.wait_js("return document.documentElement.dataset.theme === arguments[0]", theme)

    def counts(self):
        return self.js("return Object.fromEntries([...document.querySelectorAll('.trash-sidebar .sidebar-entry')]"
                       ".map((e) => [e.dataset.category, Number(e.querySelector('.sidebar-count').textContent)]))")

    def rail_count(self):
        return self.js("const b = document.querySelector(arguments[0]);"
                       "const m = /\\((\\d+)\\)$/.exec(b.getAttribute('aria-label')); return m ? Number(m[1]) : 0",
                       self.rail_button("Trash" if self.language == "en" else "回收站"))

    def row(self, key):
        return f".trash-main [data-key={js(key)}]"

    def button_in(self, scope, text):
        """CSS of the button in `scope` whose text is `text` (marked for the click)."""
        found = self.js("const b = [...document.querySelectorAll(arguments[0] + ' button')]"
                        ".find((e) => e.textContent.trim() === arguments[1]);"
                        "if (!b) return false; document.querySelectorAll('[data-e2e-target]')"
                        ".forEach((e) => e.removeAttribute('data-e2e-target'));"
                        "b.setAttribute('data-e2e-target', ''); return true", scope, text)
        self.assertTrue(found, f"no button {text!r} in {scope}")
        return "[data-e2e-target]"

    def press_escape(self):
        """A real Escape key press through the web view."""
        self.wd.session_request("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": "\uE00C"}, {"type": "keyUp", "value": "\uE00C"}]}]})

    def dialog_title(self):
        return self.text_of(f"{TOP_DIALOG} h2")

    def wait_dialogs(self, n):
        self.wait_js("return document.querySelectorAll('dialog[open]').length === arguments[0]", n)

    def wait_preview_icons(self, n):
        """Waits until the preview shows `n` icons, every one decoded."""
        self.wait_js("const images = [...document.querySelectorAll('.trash-preview-icons img')];"
                     "return images.length === arguments[0] && images.every((i) => i.complete && i.naturalWidth > 0)", n)

    def assert_pictures_framed(self):
        """Every picture of the lists stays inside its frame (a tall drawing
        once grew its card's picture box)."""
        spilled = self.js("return [...document.querySelectorAll('.trash-main img')].filter((i) => {"
                          " const a = i.getBoundingClientRect(), b = i.parentElement.getBoundingClientRect();"
                          " return a.top < b.top - 0.5 || a.bottom > b.bottom + 0.5 || a.left < b.left - 0.5 || a.right > b.right + 0.5;"
                          "}).map((i) => i.closest('[data-key]').dataset.key)")
        self.assertEqual(spilled, [])

    def screenshot_both_themes(self, name):
        for theme in ("light", "dark"):
            self.set_theme(theme)
            self.screenshot(f"{self.language}-{theme}-trash-{name}")
        self.set_theme("light")


class ChineseTrash(TrashCase):
    language = "zh"

    def test_1_empty_then_filled(self):
        self.open_trash()
        self.assertIn("回收站是空的", self.text_of(".trash-main"))
        self.assertFalse(self.exists(".trash-heading button"))
        self.assertEqual(self.counts(), {"all": 0, "icon-libs": 0, "illu-libs": 0, "illu-items": 0})
        self.screenshot_both_themes("empty")

        self.install(icon_document("custom-thirty", "三十个图标", 30))
        for prefix in ("lucide", "eva", "custom-thirty"):
            self.call("remove_library", {"prefix": prefix})
        self.call("import_illustrations", {"items": [imported_svg(1, "品牌草图 1", "品牌插画"),
                                                     imported_svg(2, "品牌草图 2", "品牌插画"),
                                                     imported_svg(3, "待删草图", "")]})
        self.call("remove_illustration", {"id": imported_svg(3, "", "")["id"]})
        self.call("remove_illustration", {"id": "library/mega-doodles"})
        postcards = self.catalog_items("kemrit-travel-postcards")
        for item in postcards[:2]:
            self.call("remove_illustration", {"id": item["id"]})
        self.call("remove_illustration", {"id": "library/kemrit-geometric"})

        self.open_trash()
        self.assertEqual(self.counts(), {"all": 8, "icon-libs": 3, "illu-libs": 2, "illu-items": 3})
        self.wait_js("return document.querySelector(arguments[0]).getAttribute('aria-label') === '回收站 (8)'",
                     self.rail_button("回收站"))
        self.assertIn("内置图标库", self.text_of(self.row("icon:lucide")))
        self.assertIn("30 个图标", self.text_of(self.row("icon:custom-thirty")))
        self.assertIn("自定义导入", self.text_of(self.row("icon:custom-thirty")))
        self.assertIn("151 幅插画", self.text_of(self.row("illu:library/mega-doodles")))
        first = self.text_of(".trash-cards li:first-child .trash-card-title")
        self.assertEqual(first, "待删草图")
        self.assertEqual(self.text_of(f"{self.row('illu:' + postcards[0]['id'])} .trash-card-source"), "旅行明信片")
        # Every picture of the lists has loaded (the hidden ones lazily, once scrolled to).
        self.js("document.querySelector('.trash-cards').scrollIntoView()")
        self.wait_js("return [...document.querySelectorAll('.trash-main img')].every((i) => i.complete && i.naturalWidth > 0)")
        self.js("document.querySelector('.trash-main').scrollTop = 0")
        self.assert_pictures_framed()
        self.screenshot_both_themes("filled")

        self.click("[data-category=illu-items]")
        self.wait_js("return document.querySelectorAll('.trash-section').length === 1")
        self.screenshot("zh-light-trash-category-items")
        self.click("[data-category=all]")

    def test_2_a_built_in_set_previewed(self):
        self.open_trash()
        lucide = next(s for s in self.call("removed_libraries") if s["prefix"] == "lucide")
        self.click(self.row("icon:lucide"))
        self.wait_preview_icons(48)
        self.assertEqual(self.dialog_title(), lucide["name"])
        grouped = f"{lucide['count']:,}"
        self.assertEqual(self.text_of(".trash-preview-subtitle"), f"共 {grouped} 个图标（预览前 48 个）")
        self.screenshot_both_themes("set-preview")
        # Drawn in the theme's text colour.
        self.set_theme("dark")
        self.wait_js("return decodeURIComponent(document.querySelector('.trash-preview-icons img').src).includes('color=\"#ecefeb\"')")
        self.set_theme("light")
        self.click(f"{TOP_DIALOG} [aria-label='关闭弹窗']")
        self.wait_dialogs(0)

        self.click(self.button_in(self.row("icon:custom-thirty"), "查看"))
        self.wait_preview_icons(30)
        self.assertEqual(self.text_of(".trash-preview-subtitle"), "共 30 个图标")
        self.click(f"{TOP_DIALOG} [aria-label='关闭弹窗']")
        self.wait_dialogs(0)

    def test_3_restore(self):
        self.open_trash()
        before = self.rail_count()
        eva = next(s for s in self.call("removed_libraries") if s["prefix"] == "eva")
        self.click(self.button_in(self.row("icon:eva"), "恢复"))
        self.wait_toast(f"已恢复图标库「{eva['name']}」")
        self.wait_js("return !document.querySelector(arguments[0])", self.row("icon:eva"))
        self.assertIn("eva", [s["prefix"] for s in self.call("libraries")])
        self.wait_js("return document.querySelector(arguments[0]).getAttribute('aria-label') === arguments[1]",
                     self.rail_button("回收站"), f"回收站 ({before - 1})")

        item = self.catalog_items("kemrit-travel-postcards")[1]
        self.click(f"{self.row('illu:' + item['id'])} .trash-card-picture")
        self.wait_dialogs(1)
        self.assertEqual(self.text_of(".trash-preview-subtitle"), "来源：旅行明信片")
        self.wait_js("const i = document.querySelector('.trash-preview-single img'); return i.complete && i.naturalWidth > 0")
        self.screenshot("zh-light-trash-single-preview")
        self.click(self.button_in(TOP_DIALOG, "恢复"))
        self.wait_toast(f"已恢复「{item['title']}」")
        self.wait_dialogs(0)
        self.screenshot("zh-light-trash-restored")
        self.assertNotIn(item["id"], self.call("trashed_illustrations")["hiddenIds"])

    def test_4_purge(self):
        self.open_trash()
        # From the preview: Escape closes the question first, then the preview.
        self.click(self.row("icon:custom-thirty"))
        self.wait_preview_icons(30)
        self.click(self.button_in(TOP_DIALOG, "永久删除"))
        self.wait_dialogs(2)
        self.assertEqual(self.dialog_title(), "永久删除「三十个图标」？")
        self.assertEqual(self.js("return document.activeElement.textContent"), "取消")
        self.press_escape()
        self.wait_dialogs(1)
        self.assertEqual(self.dialog_title(), "三十个图标")
        self.press_escape()
        self.wait_dialogs(0)

        self.click(self.button_in(self.row("icon:custom-thirty"), "永久删除"))
        self.wait_dialogs(1)
        self.assertEqual(self.dialog_title(), "永久删除「三十个图标」？")
        self.assertIn("永久删除后将彻底清除该自定义图标库的所有 SVG 数据，无法再恢复。", self.text_of(TOP_DIALOG))
        self.screenshot_both_themes("purge-confirmation")
        self.click(self.button_in(TOP_DIALOG, "确认永久删除"))
        self.wait_toast("已永久删除「三十个图标」")
        self.wait_dialogs(0)
        self.assertFalse(self.exists(self.row("icon:custom-thirty")))
        self.assertNotIn("custom-thirty", [s["prefix"] for s in self.call("removed_libraries")])

        trashed = self.call("trashed_illustrations")["imported"][0]
        self.click(self.button_in(self.row("illu:" + trashed["id"]), "永久删除"))
        self.assertIn("永久删除后将彻底清除这幅自定义导入的插画，无法再恢复。", self.text_of(TOP_DIALOG))
        self.click(self.button_in(TOP_DIALOG, "取消"))
        self.wait_dialogs(0)

    def test_5_a_hostile_custom_set_is_only_a_picture(self):
        self.install(icon_document("custom-hostile", "链接图标", 1, HOSTILE))
        self.call("remove_library", {"prefix": "custom-hostile"})
        self.open_trash()
        look = "return [getComputedStyle(document.documentElement).backgroundColor, getComputedStyle(document.body).backgroundColor," \
               " getComputedStyle(document.querySelector('.trash-main')).color, document.querySelectorAll('style').length, location.href]"
        before = self.js(look)
        self.click(self.row("icon:custom-hostile"))
        self.wait_preview_icons(1)
        self.assertIn("<style>", self.js("return decodeURIComponent(document.querySelector('.trash-preview-icons img').src)"))
        self.click(".trash-preview-icons img")
        self.click(".trash-preview-icons li")
        self.assertEqual(self.js(look), before)
        self.assertFalse(self.exists("a[href='https://example.invalid/']"))
        self.assertTrue(self.js("return getComputedStyle(document.querySelector('.trash-preview-subtitle')).display !== 'none'"))
        self.screenshot_both_themes("hostile-preview")
        self.click(f"{TOP_DIALOG} [aria-label='关闭弹窗']")
        self.wait_dialogs(0)
        self.assertEqual(self.js(look), before)

    def test_6_emptying(self):
        self.open_trash()
        # A restore that waits for the database: the trash cannot be emptied
        # meanwhile (emptying would purge the set being restored).
        lock = sqlite3.connect(self.db, isolation_level=None, timeout=60)
        try:
            lock.execute("BEGIN IMMEDIATE")
            self.click(self.button_in(self.row("icon:lucide"), "恢复"))
            self.wait_js("const b = [...document.querySelectorAll('.trash-heading button')]"
                         ".find((e) => e.textContent.trim() === '清空回收站'); return !!b && b.disabled")
            self.screenshot("zh-light-trash-emptying-waits-for-a-restore")
        finally:
            lock.rollback()
            lock.close()
        self.wait_toast("已恢复图标库「Lucide」")
        self.wait_js("return !document.querySelector(arguments[0])", self.row("icon:lucide"))
        self.wait_js("return !document.querySelector('.trash-heading button').disabled")
        total = self.counts()["all"]
        self.assertGreater(total, 0)
        self.click(self.button_in(".trash-heading", "清空回收站"))
        self.wait_dialogs(1)
        self.assertEqual(self.dialog_title(), f"清空回收站（共 {total} 项）？")
        self.screenshot("zh-light-trash-empty-confirmation")
        self.click(self.button_in(TOP_DIALOG, "确认清空"))
        self.wait_toast("回收站已清空")
        self.wait_dialogs(0)
        self.assertIn("回收站是空的", self.text_of(".trash-main"))
        self.wait_js("return document.querySelector(arguments[0]).getAttribute('aria-label') === '回收站'",
                     self.rail_button("回收站"))
        self.screenshot_both_themes("emptied")
        self.assertEqual(self.call("removed_libraries"), [])
        self.assertEqual(self.call("trashed_illustrations"), {"hiddenIds": [], "imported": []})
        # Purged built-in series stay out of the illustrations view.
        self.assertIn("library/mega-doodles", self.call("hidden_illustrations"))
        self.open_trash()
        self.assertIn("回收站是空的", self.text_of(".trash-main"))

    def test_7_undo_while_the_trash_is_open(self):
        # A set removed from the sidebar, the trash opened while its toast
        # still offers the undo: undoing takes it out of the open trash, so
        # emptying the trash cannot purge the set the user took back.
        self.click_rail("图标库")
        entry = ".sidebar-set[data-prefix='tabler']"
        self.wait_js("return !!document.querySelector(arguments[0])", entry)
        self.context_click(entry)
        self.click_text("[role=menu]", "删除图标库")
        self.wait_js("return [...document.querySelectorAll('.toast button')].some((b) => b.textContent === '撤销')")
        # The menu is closed and the set has left the sidebar.
        self.wait_js("return !document.querySelector('[role=menu]') && !document.querySelector(arguments[0])", entry)
        self.click_rail("回收站")
        self.wait_js(LOADED)
        self.assertTrue(self.exists(self.row("icon:tabler")))
        self.click_text(".toast", "撤销")
        self.wait_toast("图标库已恢复")
        self.wait_js(LOADED + " && !document.querySelector(arguments[0])", self.row("icon:tabler"))
        self.assertIn("回收站是空的", self.text_of(".trash-main"))
        self.assertFalse(self.exists(".trash-heading button"))
        self.screenshot("zh-light-trash-after-undo")
        self.assertIn("tabler", [s["prefix"] for s in self.call("libraries")])

    def test_8_no_undo_for_a_purged_set(self):
        # The removal's undo must not outlive the set: after a purge the toast
        # offers no undo that would report a restore of nothing.
        self.click_rail("图标库")
        entry = ".sidebar-set[data-prefix='tabler']"
        self.wait_js("return !!document.querySelector(arguments[0])", entry)
        name = next(s["name"] for s in self.call("libraries") if s["prefix"] == "tabler")
        self.context_click(entry)
        self.click_text("[role=menu]", "删除图标库")
        self.wait_js("return [...document.querySelectorAll('.toast button')].some((b) => b.textContent === '撤销')")
        # The menu is closed and the set has left the sidebar.
        self.wait_js("return !document.querySelector('[role=menu]') && !document.querySelector(arguments[0])", entry)
        painted = self.js("return performance.getEntriesByName('kemrit-trash-painted').length")
        self.click_rail("回收站")
        # The rows skip their rendering until painted: their buttons take clicks from then on.
        self.wait_js(LOADED + " && performance.getEntriesByName('kemrit-trash-painted').length > arguments[0]", painted)
        self.click(self.button_in(self.row("icon:tabler"), "永久删除"))
        self.wait_dialogs(1)
        self.click(self.button_in(TOP_DIALOG, "确认永久删除"))
        self.wait_toast(f"已永久删除「{name}」")
        self.wait_dialogs(0)
        self.assertFalse(self.js("return [...document.querySelectorAll('.toast button')].some((b) => b.textContent === '撤销')"))
        self.assertNotIn("tabler", [s["prefix"] for s in self.call("libraries")])


class EnglishTrash(TrashCase):
    language = "en"

    def test_english_trash(self):
        self.call("remove_library", {"prefix": "tabler"})
        self.call("remove_illustration", {"id": "library/kemrit-travel-postcards"})
        item = self.catalog_items("kemrit-geometric")[0]
        self.call("remove_illustration", {"id": item["id"]})
        self.open_trash()
        self.assertEqual(self.js("return [...document.querySelectorAll('.trash-sidebar .sidebar-entry-name')].map((e) => e.textContent)"),
                         ["All Deleted", "Icons", "Series", "Illustrations"])
        self.assertIn("Travel Postcards", self.text_of(self.row("illu:library/kemrit-travel-postcards")))
        self.assertEqual(self.text_of(f"{self.row('illu:' + item['id'])} .trash-card-title"), item["enTitle"])
        self.assertEqual(self.text_of(f"{self.row('illu:' + item['id'])} .trash-card-source"), "Geometric Samples")
        self.wait_js("return [...document.querySelectorAll('.trash-main img')].every((i) => i.complete && i.naturalWidth > 0)")
        self.assert_pictures_framed()
        self.screenshot_both_themes("filled")

        tabler = self.call("removed_libraries")[0]
        self.click(self.row("icon:tabler"))
        self.wait_preview_icons(48)
        self.assertEqual(self.text_of(".trash-preview-subtitle"), f"{tabler['count']:,} icons (previewing first 48)")
        self.screenshot_both_themes("set-preview")
        self.click(f"{TOP_DIALOG} [aria-label='关闭弹窗']")
        self.wait_dialogs(0)

        self.click(self.row("illu:library/kemrit-travel-postcards"))
        self.wait_js("const images = [...document.querySelectorAll('.trash-preview-pictures img')];"
                     "return images.length === 12 && images.every((i) => i.complete && i.naturalWidth > 0)")
        self.assertEqual(self.text_of(".trash-preview-subtitle"), "12 illustrations")
        self.screenshot_both_themes("series-preview")
        self.click(self.button_in(TOP_DIALOG, "Restore"))
        self.wait_toast('Restored "Travel Postcards"')
        self.wait_dialogs(0)
        self.screenshot("en-light-trash-restored")


if __name__ == "__main__":
    unittest.main()
