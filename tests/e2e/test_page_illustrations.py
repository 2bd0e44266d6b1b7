"""The illustrations view on the real application: the grid and its pager,
search and scenes, the detail with a recoloured swatch read back from the
clipboard (SVG text and a 640-pixel PNG), imports of good, raster and repeated
files, a rename and an order that survive a restart, a series moved to the
trash, the empty states; screenshots of every state in both languages. The
last class picks files through the real GTK file chooser, with xdotool, in a
window that no WebDriver session controls (WebKit hands the file chooser of an
automated view to the automation session instead of showing it)."""

import json
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import (REPORTS_ENV, VELLOX, Display, Reports, WebDriver, data_dir,  # noqa: E402
                             file_dialogs_on_working_folder, fresh_home, remove_tree, until, visible_windows)
from page_support import DRIVER, PAGE_ARTIFACTS, PageTestCase, language_env, png_size  # noqa: E402

NS = 'xmlns="http://www.w3.org/2000/svg"'
SEARCH = "input[aria-label='搜索插画']"
DETAIL = ".illustration-detail"
CARDS = "return [...document.querySelectorAll('.illustration-card')].map((c) => c.dataset.id)"
GOOD_1 = f'<svg {NS} viewBox="0 0 40 30"><rect width="40" height="30" fill="#287755"/><circle cx="20" cy="15" r="8" fill="#f2c14e"/></svg>'
GOOD_2 = f'<svg {NS} width="64px" height="48"><path d="M0 48 32 0l32 48z" fill="#2563eb"/></svg>'
SOURCE_DIR = os.environ.get("KEMRIT_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
with open(os.path.join(SOURCE_DIR, "ui", "public", "illustrations", "catalog.json"), encoding="utf-8") as catalog_file:
    CATALOG = json.load(catalog_file)
RASTER = f'<svg {NS} viewBox="0 0 10 10"><image href="data:image/png;base64,iVBORw0KGgo=" width="10" height="10"/></svg>'


def write(folder, name, text):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


class IllustrationsCase(PageTestCase):
    @classmethod
    def setUpClass(cls):
        cls.files = tempfile.mkdtemp(prefix="kemrit-illustrations-")
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        remove_tree(cls.files)

    def setUp(self):
        self.open_view()

    # The view's notice lasts three seconds: on a loaded machine it may come
    # and go between a click and the next look at the page. The page keeps a
    # log of the notices it shows, started anew at each click.
    NOTICE_LOG = ("if (window.__notices) window.__notices.length = 0; else {"
                  "  window.__notices = []; let shown = '';"
                  "  new MutationObserver(() => {"
                  "    const text = document.querySelector('.illustrations-notice')?.textContent ?? '';"
                  "    if (text && text !== shown) window.__notices.push(text);"
                  "    shown = text;"
                  "  }).observe(document.body, { subtree: true, childList: true, characterData: true });"
                  "}")

    def click(self, css):
        self.js(self.NOTICE_LOG)
        super().click(css)

    def click_label(self, label):
        self.js(self.NOTICE_LOG)
        super().click_label(label)

    def click_text(self, scope, text):
        self.js(self.NOTICE_LOG)
        super().click_text(scope, text)

    # --- the view -----------------------------------------------------------

    def t(self, zh, en):
        return en if self.language == "en" else zh

    def open_view(self):
        """All illustrations, no query, no scene, no selection, page 1."""
        self.escape_everything()
        self.click_rail(self.t("插画库", "Illustrations"))
        self.wait_js("return !!document.querySelector('.illustrations-sidebar .sidebar-entry')", timeout=60)
        self.js("document.querySelector('.illustrations-sidebar .sidebar-entry').click()")
        if self.exists(".search-clear"):
            self.click(".search-clear")
        self.js("document.querySelector('.scene-chips .chip').click(); document.activeElement?.blur?.()")
        self.wait_js("return document.querySelectorAll('.illustration-card').length > 0"
                     " && !document.querySelector(arguments[0]) && document.querySelector(arguments[1]).value === ''"
                     " && document.querySelector('.pager [aria-current=page]')?.textContent === '1'", DETAIL, SEARCH,
                     timeout=60)

    def escape_everything(self):
        for _ in range(3):
            if not self.exists(f"{DETAIL}, [role=menu], dialog[open]"):
                return
            self.js("document.querySelector('dialog[open]')?.dispatchEvent(new Event('cancel', {cancelable: true}))")
            self.js("window.dispatchEvent(new KeyboardEvent('keydown', {key: 'Escape', bubbles: true}))")

    def cards(self):
        return self.js(CARDS)

    def card(self, item_id):
        return f".illustration-card[data-id={json.dumps(item_id)}]"

    def type_search(self, text):
        if self.js("return document.querySelector(arguments[0]).value !== ''", SEARCH):
            self.click(".search-clear")
        self.wd.session_request("POST", f"/element/{self.wd.find(SEARCH)}/value", {"text": text})
        self.wait_js("return document.querySelector(arguments[0]).value === arguments[1]", SEARCH, text)

    def total(self):
        return self.text_of(".illustrations-total")

    def wait_total(self, text):
        self.wait_js("return document.querySelector('.illustrations-total')?.textContent === arguments[0]", text,
                     message=f"footer {self.total()!r}, expected {text!r}")

    def wait_images(self):
        """Every card of the page in view has its image decoded."""
        self.wait_js("const cards = [...document.querySelectorAll('.illustration-card')];"
                     "const box = document.querySelector('.illustration-scroll').getBoundingClientRect();"
                     "return cards.length > 0 && cards.filter((c) => c.getBoundingClientRect().top < box.bottom)"
                     "  .every((c) => { const i = c.querySelector('img'); return i.complete && i.naturalWidth > 0; })",
                     timeout=60)

    def notice(self):
        return self.text_of(".illustrations-notice")

    def wait_notice(self, text):
        """The notice `text` is shown or was shown since the last click (the
        log is read up to it)."""
        self.wait_js("const log = window.__notices ?? [];"
                     "const at = log.indexOf(arguments[0]);"
                     "if (at >= 0) { log.splice(0, at + 1); return true; }"
                     "return document.querySelector('.illustrations-notice')?.textContent === arguments[0]", text,
                     message=f"no notice {text!r} (notice {self.notice()!r}, banner {self.view_banner()!r})")

    def view_banner(self):
        return self.text_of(".illustrations-main [role=alert] .error-text")

    def sidebar_series(self):
        return self.js("return [...document.querySelectorAll('.sidebar-set')].map((e) =>"
                       " [e.dataset.series, e.querySelector('.sidebar-entry-name').textContent])")

    def open_detail(self, item_id):
        self.click(self.card(item_id))
        self.wait_js("return document.querySelectorAll('.illustration-detail .recolor-swatch').length > 0",
                     message="the detail showed no swatches")

    def move_until(self, point, script, moves=60):
        """Moves the pointer to point(i), i = 1, 2 …, until the script is true."""
        for i in range(1, moves + 1):
            self.xdotool("mousemove", *point(i))
            if self.js(script):
                return
        self.fail(f"the page never saw: {script}")

    def upload(self, paths):
        """The page's file input receives the files (WebDriver's file upload)."""
        field = self.wd.find(".illustrations-file-input")
        self.wd.session_request("POST", f"/element/{field}/value", {"text": "\n".join(paths)})
        self.wait_js("return !!document.querySelector('dialog[open] input[aria-label=\"目标插画系列名称\"]')")

    def import_into(self, paths, name):
        """Picks `paths` and imports them into the series named `name`."""
        self.upload(paths)
        field = "dialog[open] input[aria-label='目标插画系列名称']"
        element = self.wd.find(field)
        self.wd.session_request("POST", f"/element/{element}/value", {"text": "\ue009a\ue000\ue003"})
        self.wd.session_request("POST", f"/element/{element}/value", {"text": name})
        self.wait_js("return document.querySelector(arguments[0]).value === arguments[1]", field, name)
        self.click_text("dialog[open]", "确认导入")

    def series_named(self, name):
        ids = [series for series, shown in self.sidebar_series() if shown == name]
        return ids[0] if ids else None

    def test_the_menu_key_opens_the_series_menu_under_its_entry(self):
        entry = ".sidebar-set[data-series='mega-doodles']"
        for theme in ("light", "dark"):
            self.js("localStorage.setItem('kemrit-theme', arguments[0])", theme)
            self.reload()
            self.wait_js("return document.documentElement.dataset.theme === arguments[0]", theme)
            self.open_view()
            for key in ("Menu", "shift+F10"):
                opened = self.menu_from_key(entry, key)
                box, menu = opened["opener"], opened["menu"]
                width, height = opened["view"]
                self.assertEqual(opened["label"], "插画库操作")
                self.assertEqual(opened["focused"], self.t("重命名", "Rename"))
                self.assertAlmostEqual(menu["left"], max(4, min(box["left"], width - 175)), delta=1, msg=opened)
                self.assertAlmostEqual(menu["top"], max(4, min(box["bottom"], height - 52)), delta=1, msg=opened)
                if key == "Menu":
                    self.screenshot(f"{self.language}-{theme}-illustrations-series-menu-from-key")
                self.keys("Escape")
                self.wait_js("return !document.querySelector('[role=menu]')"
                             " && document.activeElement === document.querySelector(arguments[0])", entry)
        self.js("localStorage.removeItem('kemrit-theme')")
        self.reload()


class ChineseIllustrations(IllustrationsCase):
    language = "zh"

    def test_1_grid_pager_search_and_scenes(self):
        self.wait_images()
        self.assertEqual(self.total(), "471 幅插画")
        columns = self.js("return getComputedStyle(document.querySelector('.illustration-grid')).gridTemplateColumns.split(' ').length")
        size = columns * max(1, 96 // columns)
        self.assertEqual(len(self.cards()), size)
        self.assertEqual(self.js("return document.querySelector('.illustrations-sidebar .sidebar-count').textContent"), "471")
        self.assertEqual(self.js("return document.querySelector('.illustration-card img').getAttribute('src')"),
                         "/" + CATALOG["items"][0]["file"])
        self.screenshot("zh-light-illustrations-grid")
        first = self.cards()[0]
        self.click_label("插画下一页")
        self.wait_js("return document.querySelector('.pager [aria-current=page]').textContent === '2'")
        self.assertNotIn(first, self.cards())
        self.assertEqual(self.js("return document.querySelector('.illustration-scroll').scrollTop"), 0)
        self.wait_images()
        self.screenshot("zh-light-illustrations-page-2")
        # Left and Right page outside the fields.
        self.focus_window()
        self.js("document.activeElement?.blur?.()")
        self.keys("Left")
        self.wait_js("return document.querySelector('.pager [aria-current=page]').textContent === '1'")

        self.type_search("coffee")
        self.wait_js("return document.querySelectorAll('.illustration-card').length > 0"
                     " && document.querySelector('.illustrations-total').textContent !== '471 幅插画'")
        self.assertIn("open-doodles/coffee", self.cards())
        self.wait_images()
        self.screenshot("zh-light-illustrations-search")
        self.click(".search-clear")
        self.click_text(".scene-chips", "缺省页")
        self.wait_js("return document.querySelector('.scene-chips [aria-pressed=true]').textContent === '缺省页'")
        self.wait_js("return document.querySelector('.illustrations-total').textContent !== '471 幅插画'")
        self.assertGreater(len(self.cards()), 10)
        self.wait_images()
        self.screenshot("zh-light-illustrations-scene")

    def test_2_detail_recolour_and_copies(self):
        self.type_search("coffee")
        self.wait_js("return !!document.querySelector(arguments[0])", self.card("open-doodles/coffee"))
        self.open_detail("open-doodles/coffee")
        source = self.js("return document.querySelector('.recolor-swatch input[type=color]').value")
        target = "#d93f0b" if source != "#d93f0b" else "#0b7dd9"
        # The swatch's colour input, as the colour picker sets it.
        self.js("const input = document.querySelector('.recolor-swatch input[type=color]');"
                "Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, arguments[0]);"
                "input.dispatchEvent(new Event('input', {bubbles: true}));", target)
        self.wait_js("return document.querySelector('.illustration-preview img').src.startsWith('data:image/svg+xml')")
        self.assertTrue(self.exists(".recolor-swatch.changed"))
        self.screenshot("zh-light-illustrations-recoloured")
        self.click_text(DETAIL, "复制 SVG")
        self.wait_notice("SVG 已复制")
        svg = self.clipboard_text()
        ET.fromstring(svg)
        self.assertIn(target, svg)
        self.assertNotIn(source, svg.lower())

        self.click_text(DETAIL, "还原原色")
        self.wait_js("return !document.querySelector('.recolor-swatch.changed')")
        self.wait_js("return !document.querySelector('.illustrations-notice')")
        self.click_text(DETAIL, "复制 SVG")
        self.wait_notice("SVG 已复制")
        copied = self.clipboard_text()
        self.assertIn(source, copied.lower())
        self.assertNotIn(target, copied)

        self.click_text(DETAIL, "复制高清 PNG")
        self.wait_notice("高清 PNG 图片已复制")
        size, data = self.clipboard_image()
        self.assertEqual(size[0], 640)
        self.assertEqual(png_size(data), size)
        self.screenshot("zh-light-illustrations-detail")

    def test_3_import_good_raster_and_repeated_files(self):
        first = write(os.path.join(self.files, "one"), "海报.svg", GOOD_1)
        second = [write(os.path.join(self.files, "two"), "三角.svg", GOOD_2),
                  write(os.path.join(self.files, "two"), "photo.svg", RASTER),
                  write(os.path.join(self.files, "two"), "海报副本.svg", GOOD_1)]
        self.upload([first])
        self.screenshot("zh-light-illustrations-import-dialog")
        self.click_text("dialog[open]", "确认导入")
        self.wait_notice("已导入 1 幅到「我的导入」")
        self.assertEqual(self.text_of(".illustrations-main h1"), "我的导入")
        self.wait_js("return document.querySelectorAll('.illustration-card').length === 1")

        self.upload(second)
        self.click_text("dialog[open]", "确认导入")
        self.wait_notice("已导入 1 幅到「我的导入」，跳过 1 幅重复文件，1 个文件未导入")
        self.assertEqual(self.view_banner(), "photo.svg：含位图，请选择纯矢量 SVG")
        self.wait_js("return document.querySelectorAll('.illustration-card').length === 2")
        self.screenshot("zh-light-illustrations-imported")
        records = self.wd.invoke("imported_illustrations")["ok"]
        self.assertEqual([(r["title"], r["collection"], r["viewBox"]) for r in records],
                         [("三角", "我的导入", "0 0 64 48"), ("海报", "我的导入", "0 0 40 30")])
        self.click_label("关闭插画错误")

    def rename_to(self, name):
        """Types `name` into the open rename dialog once it shows the series'
        name, and saves once the field holds it."""
        field = "dialog[open] input[aria-label='插画系列名称']"
        self.wait_js("return document.querySelector('dialog[open] h2')?.textContent === '重命名插画系列'"
                     " && document.querySelector(arguments[0])?.value !== ''", field)
        element = self.wd.find(field)
        # Ctrl+A and Backspace as keys: WebDriver's clear sends no input event,
        # so any render of the dialog before the typing put the old name back.
        self.wd.session_request("POST", f"/element/{element}/value", {"text": "\ue009a\ue000\ue003"})
        self.wd.session_request("POST", f"/element/{element}/value", {"text": name})
        self.wait_js("return document.querySelector(arguments[0]).value === arguments[1]"
                     " && [...document.querySelectorAll('dialog[open] button')].some((b) => b.textContent === '保存' && !b.disabled)",
                     field, name, message="the rename field did not take the name")
        self.click_text("dialog[open]", "保存")

    def test_4_rename_and_order_survive_a_restart(self):
        self.js("document.querySelector('.sidebar-set[data-series=\"mega-doodles\"]')"
                ".dispatchEvent(new MouseEvent('dblclick', {bubbles: true}))")
        self.rename_to("涂鸦合集")
        self.wait_notice("已重命名为「涂鸦合集」")
        # Drag "涂鸦合集" above Flowbite, with the mouse: each move waits for
        # the page to see it.
        self.focus_window()
        start = self.screen_point(".sidebar-set[data-series='mega-doodles']")
        x, y = self.screen_point(".sidebar-set[data-series='flowbite']")
        self.xdotool("mousemove", *start)
        self.xdotool("mousedown", 1)
        self.move_until(lambda i: (start[0], start[1] - 2 * i), "return !!document.querySelector('.sidebar-set.is-dragging')")
        self.move_until(lambda i: (x, y - 8 - i % 2),
                        "return !!document.querySelector(\".sidebar-set[data-series='flowbite'].drop-before\")")
        self.xdotool("mouseup", 1)
        self.wait_js("return document.querySelector('.sidebar-set').dataset.series === 'mega-doodles'",
                     message=f"order after the drag: {self.sidebar_series()}")
        self.screenshot("zh-light-illustrations-renamed-and-moved")
        order = self.sidebar_series()

        self.restart()
        self.open_view()
        self.assertEqual(self.sidebar_series(), order)
        self.assertEqual(order[0], ["mega-doodles", "涂鸦合集"])
        # The catalog name brings the original back and drops the stored rename.
        self.js("document.querySelector('.sidebar-set[data-series=\"mega-doodles\"]')"
                ".dispatchEvent(new MouseEvent('dblclick', {bubbles: true}))")
        self.rename_to("Mega Doodles")
        self.wait_js("return localStorage.getItem('kemrit-illustration-library-names') === '{}'")

    def test_5_series_to_the_trash(self):
        self.context_click(".sidebar-set[data-series='gitlab']")
        self.assertEqual(self.js("return [...document.querySelectorAll('[role=menu] button')].map((b) => b.textContent)"),
                         ["重命名", "删除插画库"])
        self.screenshot("zh-light-illustrations-series-menu")
        self.click_text("[role=menu]", "删除插画库")
        self.wait_js("return document.querySelector('dialog[open] h2')?.textContent === '删除插画库「GitLab」？'")
        self.screenshot("zh-light-illustrations-remove-series")
        before = int(self.total().split(" ")[0])
        self.click_text("dialog[open]", "删除插画库")
        self.wait_notice("已移入回收站「GitLab」")
        self.assertFalse(self.exists(".sidebar-set[data-series='gitlab']"))
        self.wait_total(f"{before - 24} 幅插画")
        self.wait_js("return !!document.querySelector(arguments[0])", self.rail_button("回收站 ("))
        self.assertIn("library/gitlab", self.wd.invoke("hidden_illustrations")["ok"])
        self.screenshot("zh-light-illustrations-series-removed")
        # No removal is offered for the default imported series.
        self.context_click(".sidebar-set[data-series='imported']")
        self.assertEqual(self.js("return [...document.querySelectorAll('[role=menu] button')].map((b) => b.textContent)"),
                         ["重命名"])
        self.keys("Escape")
        self.wait_js("return !document.querySelector('[role=menu]')")
        self.driver(("restore_illustration", {"id": "library/gitlab"}))
        self.reload()

    def test_6_empty_states(self):
        self.js("[...document.querySelectorAll('.illustrations-sidebar .sidebar-entry')][1].click()")
        self.wait_js("return document.querySelector('.empty-state h2')?.textContent === '还没有收藏插画'")
        self.assertTrue(self.exists("[aria-label='收藏分类']"))
        self.screenshot("zh-light-illustrations-no-favourites")
        self.type_search("没有这种插画")
        self.wait_js("return document.querySelector('.empty-state h2')?.textContent === '没有找到匹配插画'")
        self.assertEqual(self.text_of(".empty-state p"), "可以保留关键词，在全部插画中继续找。")
        self.screenshot("zh-light-illustrations-no-match")
        self.click_text(".empty-state", "搜索全部插画")
        self.wait_js("return document.querySelector('.empty-state p')?.textContent === '试试人物、阅读、咖啡，或插画的英文名称。'")
        self.click_text(".empty-state", "清空关键词")
        all_count = self.text_of(".illustrations-sidebar .sidebar-count")
        self.wait_total(f"{all_count} 幅插画")

    def test_7_projects_inside_the_view(self):
        self.click_rail("项目素材夹")
        self.wait_js("return !!document.querySelector('.projects-main')")
        # The series stay beside the project screens, none of them chosen.
        self.assertTrue(self.exists(".illustrations-sidebar"))
        self.assertFalse(self.exists(".illustrations-sidebar .is-active"))
        self.assertEqual(self.js("return document.querySelector('.collection-tabs [aria-pressed=true]').textContent"), "项目素材")
        self.screenshot("zh-light-illustrations-projects")
        self.click_text(".collection-tabs", "星标收藏")
        self.wait_js("return document.querySelector('.illustrations-main h1')?.textContent === '我的收藏'")
        self.assertEqual(self.pressed_rail(), ["插画库"])

    def test_8_import_into_a_removed_series(self):
        folder = os.path.join(self.files, "brand")
        self.import_into([write(folder, "品牌横幅.svg", GOOD_1.replace("#287755", "#7a3e9d"))], "品牌")
        self.wait_notice("已导入 1 幅到「品牌」")
        brand = self.series_named("品牌")
        self.assertIsNotNone(brand)
        rail = "return document.querySelector(arguments[0])?.getAttribute('aria-label')"
        trash_label = self.js(rail, self.rail_button("回收站"))
        self.context_click(f".sidebar-set[data-series='{brand}']")
        self.click_text("[role=menu]", "删除插画库")
        self.wait_js("return document.querySelector('dialog[open] h2')?.textContent === '删除插画库「品牌」？'")
        self.click_text("dialog[open]", "删除插画库")
        self.wait_notice("已移入回收站「品牌」")
        self.assertIsNone(self.series_named("品牌"))
        self.wait_js(rail + " !== arguments[1]", self.rail_button("回收站"), trash_label)

        # Importing under its name again brings the series back out of the
        # trash, with what it held, and shows it.
        self.import_into([write(folder, "品牌徽章.svg", GOOD_2.replace("#2563eb", "#e0842b"))], "品牌")
        self.wait_notice("已导入 1 幅到「品牌」")
        self.assertEqual(self.text_of(".illustrations-main h1"), "品牌")
        self.assertEqual(self.series_named("品牌"), brand)
        self.wait_js("return document.querySelectorAll('.illustration-card').length === 2")
        self.assertEqual(self.text_of(f".sidebar-set[data-series='{brand}'] .sidebar-count"), "2")
        self.wait_total("2 幅插画")
        self.wait_js(rail + " === arguments[1]", self.rail_button("回收站"), trash_label)
        self.assertNotIn(f"library/{brand}", self.wd.invoke("hidden_illustrations")["ok"])
        self.assertEqual(self.wd.invoke("trashed_illustrations")["ok"]["hiddenIds"], [])
        self.wait_images()
        self.screenshot("zh-light-illustrations-import-restores-series")

        # Deleted for good, the series refuses imports before anything is stored.
        # One call after the other: the driver runs the calls of one batch at once.
        self.driver(("remove_illustration", {"id": f"library/{brand}"}))
        self.driver(("purge_illustration", {"id": f"library/{brand}"}))
        self.reload()
        self.open_view()
        self.assertIsNone(self.series_named("品牌"))
        stored = len(self.wd.invoke("imported_illustrations")["ok"])
        self.import_into([write(folder, "品牌新图.svg", GOOD_1.replace("#287755", "#1d6f8a"))], "品牌")
        self.wait_js("return !!document.querySelector('.illustrations-main [role=alert] .error-text, .illustrations-notice')")
        self.assertEqual((self.view_banner(), self.exists(".illustrations-notice")),
                         ("该插画系列已永久删除，请换一个系列名称", False))
        self.assertEqual(len(self.wd.invoke("imported_illustrations")["ok"]), stored)
        self.assertIsNone(self.series_named("品牌"))
        self.screenshot("zh-light-illustrations-import-purged-series")
        self.click_label("关闭插画错误")


class EnglishIllustrations(IllustrationsCase):
    language = "en"

    def test_english_grid_detail_and_dialogs(self):
        self.wait_images()
        self.assertEqual(self.total(), "471 illustrations")
        self.assertEqual(self.js("return document.querySelector(arguments[0]).placeholder", SEARCH),
                         "Search illustrations, e.g. reading, coffee, camera")
        self.assertIn("Travel Postcards", [name for _, name in self.sidebar_series()])
        self.screenshot("en-light-illustrations-grid")
        self.type_search("reading")
        self.wait_js("return !!document.querySelector(arguments[0])", self.card("open-doodles/reading"))
        self.open_detail("open-doodles/reading")
        tags = self.js("return [...document.querySelectorAll('.illustration-tags .chip')].map((c) => c.textContent)")
        self.assertIn("Illustration", tags)
        self.assertFalse([t for t in tags if any("\u4e00" <= ch <= "\u9fa5" for ch in t)], tags)
        self.assertEqual(self.text_of(".illustration-detail h2"), "Illustration Details")
        self.screenshot("en-light-illustrations-detail")
        self.context_click(self.card("open-doodles/reading"))
        self.click_text("[role=menu]", "Hide Illustration")
        self.wait_js("return !!document.querySelector('dialog[open]')")
        title = next(i["enTitle"] for i in CATALOG["items"] if i["id"] == "open-doodles/reading")
        self.assertEqual(self.text_of("dialog[open] h2"), f'Hide Illustration "{title}"?')
        self.screenshot("en-light-illustrations-hide")
        self.click_text("dialog[open]", "Cancel")
        self.wait_js("return !document.querySelector('dialog[open]')")
        # Dark theme.
        self.js("localStorage.setItem('kemrit-theme', 'dark')")
        self.reload()
        self.wait_js("return document.documentElement.dataset.theme === 'dark'")
        self.open_view()
        self.wait_images()
        self.screenshot("en-dark-illustrations-grid")
        self.js("localStorage.removeItem('kemrit-theme')")


    def test_imports_under_my_imports_go_to_the_default_series(self):
        folder = os.path.join(self.files, "mine")
        self.set_theme("light")
        self.js("localStorage.removeItem('kemrit-theme')")
        self.open_view()
        # The dialog offers the default series under the name it is shown by.
        self.upload([write(folder, "poster.svg", GOOD_1)])
        field = "dialog[open] input[aria-label='目标插画系列名称']"
        self.assertEqual(self.js("return document.querySelector(arguments[0]).value", field), "My Imports")
        self.assertEqual(self.js("return [...document.querySelectorAll('dialog[open] .chip[aria-pressed=true]')]"
                                 ".map((c) => c.textContent)"), ["My Imports"])
        self.screenshot("en-light-illustrations-import-dialog")
        # By keys: the chip before the field, then Return in the field.
        self.wd.focus_window(self.display)
        self.wait_js("return document.activeElement === document.querySelector(arguments[0])", field)
        self.keys("shift+Tab")
        self.wait_js("return document.activeElement?.matches('dialog[open] .chip')")
        self.keys("space", "Tab", "Return")
        self.wait_notice("已导入 1 幅到「My Imports」")
        self.assertEqual(self.text_of(".illustrations-main h1"), "My Imports")
        # The focus goes back to the import button once the import is done.
        self.wait_js("return document.activeElement === document.querySelector('.import-button')",
                     message="the focus did not return to the import button")

        # Typed, the name the default is shown by goes to it as well.
        # (The notice reads as the first one's, which may still show.)
        self.import_into([write(folder, "triangle.svg", GOOD_2)], "My Imports")
        self.wait_js("return document.querySelector(\".sidebar-set[data-series='imported'] .sidebar-count\")"
                     "?.textContent === '2'", message="the default series did not get the second import")
        self.wait_notice("已导入 1 幅到「My Imports」")
        self.assertEqual([name for _, name in self.sidebar_series()].count("My Imports"), 1)
        self.wait_js("return document.querySelectorAll('.illustration-card').length === 2")

        # A new name in white space that JavaScript's trim() keeps: the new
        # series is the one shown after the import.
        self.import_into([write(folder, "badge.svg", GOOD_1.replace("#287755", "#9d3e7a"))], "\u0085Brand\u0085")
        self.wait_notice("已导入 1 幅到「Brand」")
        self.assertEqual(self.text_of(".illustrations-main h1"), "Brand")
        self.wait_js("return document.querySelectorAll('.illustration-card').length === 1")
        self.wait_images()
        self.screenshot("en-light-illustrations-imported-my-imports")
        records = self.wd.invoke("imported_illustrations")["ok"]
        self.assertEqual([(r["title"], r["collection"]) for r in records],
                         [("badge", "Brand"), ("triangle", "我的导入"), ("poster", "我的导入")])


class RealFileChooser(unittest.TestCase):
    """The import button opens the system's file chooser; xdotool types the
    path of the file to pick."""

    PAGE_WIDTH, PAGE_HEIGHT = 1280, 820

    @classmethod
    def setUpClass(cls):
        cls.display = Display()
        cls.home = fresh_home()
        cls.files = tempfile.mkdtemp(prefix="kemrit-chooser-")
        # Where the rail's illustrations button and the import button sit in
        # the page, measured in a WebDriver session of the same window size.
        wd = WebDriver(cls.display, cls.home, language_env("en"))
        try:
            wd.wait_for_page()
            wd.click("nav.workspace-rail button[aria-label^='Illustrations']")
            wd.wait_js("return !!document.querySelector('.import-button:not(:disabled)')")
            centre = ("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
                      "return [Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2)]")
            cls.rail = wd.execute(centre, "nav.workspace-rail button[aria-label^='Illustrations']")
            cls.import_button = wd.execute(centre, ".import-button")
        finally:
            # Closing waits for the application to end.
            wd.close()

    @classmethod
    def tearDownClass(cls):
        cls.display.close()
        remove_tree(cls.home)
        remove_tree(cls.files)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], env=self.display.env(), check=True)

    def imported(self):
        db = os.path.join(data_dir(self.home), "icons.sqlite")
        line = json.dumps({"id": 1, "cmd": "imported_illustrations", "args": {}}) + "\n"
        done = subprocess.run([DRIVER, db], input=line, capture_output=True, text=True, timeout=60)
        return json.loads(done.stdout.splitlines()[0]).get("ok", [])

    def click_page(self, window, point):
        # The page fills the window below its menu bar: the borders left and
        # right are as wide as the one at the bottom.
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.display.env(),
                                  capture_output=True, text=True, check=True).stdout
        values = dict(line.split("=") for line in geometry.split())
        side = (int(values["WIDTH"]) - self.PAGE_WIDTH) // 2
        top = int(values["HEIGHT"]) - self.PAGE_HEIGHT - side
        self.xdotool("mousemove", "--window", window, point[0] + side, point[1] + top, "click", 1)

    CHOOSER = "Select Files"

    def choose(self, reports, window, keys, expected_count):
        """Opens the chooser from the page, answers it with keys, confirms the
        series dialog with Return until the files are stored."""
        # The page may not have drawn its frame yet when it reports itself
        # loaded: the clicks are repeated until the chooser is reported.
        def open_chooser(attempt):
            self.click_page(window, self.rail)
            self.click_page(window, self.import_button)

        opened = reports.count("dialog mapped: " + self.CHOOSER)
        reports.repeat_until(open_chooser, "dialog mapped: " + self.CHOOSER, count=opened + 1)
        self.answer_chooser(reports, keys)
        self.xdotool("windowfocus", "--sync", window)
        # Return confirms the page's series dialog once it is open (it takes
        # the focus); a Return that comes before reaches the import button,
        # whose chooser is then cancelled.
        for _ in range(5):
            opened = reports.count("dialog mapped: " + self.CHOOSER)
            self.xdotool("key", "Return")
            reopened = lambda: reports.count("dialog mapped: " + self.CHOOSER) > opened  # noqa: E731
            if until(lambda: len(self.imported()) == expected_count or reopened(), 20) and not reopened():
                break
            if reopened():
                self.answer_chooser(reports, ["Escape"])
                self.xdotool("windowfocus", "--sync", window)
        self.assertEqual(len(self.imported()), expected_count)

    def answer_chooser(self, reports, keys):
        chooser = visible_windows(self.display, self.CHOOSER)
        self.assertTrue(chooser, "the file chooser is not on the screen")
        self.xdotool("windowfocus", "--sync", chooser[-1])
        for key in keys:
            if key.startswith("type:"):
                self.xdotool("type", "--delay", 20, key[5:])
            else:
                self.xdotool("key", key)
        # The chooser's window is destroyed, not unmapped, when it answers: the
        # test sees it leave the screen. Return opens what is chosen; a first
        # one may only close the location's completion.
        gone = lambda: not visible_windows(self.display, self.CHOOSER)  # noqa: E731
        for _ in range(0 if keys[-1:] == ["Escape"] else 5):
            self.xdotool("key", "Return")
            if until(gone, 10):
                break
        self.assertTrue(until(gone, 60), "the file chooser stayed open")

    def test_pick_files_one_after_the_other(self):
        poster = write(self.files, "poster.svg", GOOD_1)
        triangle = write(self.files, "triangle.svg", GOOD_2)
        # A typed path is taken in a folder, not in the list of recent files.
        env = self.display.env(HOME=self.home, **REPORTS_ENV, **language_env("en"),
                               **file_dialogs_on_working_folder(self.home))
        proc = subprocess.Popen([VELLOX], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        reports = Reports(proc.stderr)
        try:
            reports.wait("window mapped")
            reports.wait("page ready")
            window = visible_windows(self.display)[-1]
            self.xdotool("windowfocus", "--sync", window)
            self.choose(reports, window, ["ctrl+l", f"type:{poster}"], 1)
            self.choose(reports, window, ["ctrl+l", f"type:{triangle}"], 2)
            os.makedirs(PAGE_ARTIFACTS, exist_ok=True)
            # The window as the user sees it, with the shell's menu bar above
            # the page (WebDriver's pictures hold the page alone).
            subprocess.run(["import", "-window", window, os.path.join(PAGE_ARTIFACTS, "en-light-illustrations-chooser.png")],
                           env=self.display.env(), check=True)
            records = self.imported()
            self.assertEqual([(r["title"], r["collection"]) for r in records],
                             [("triangle", "我的导入"), ("poster", "我的导入")])
        finally:
            proc.terminate()
            proc.wait(20)
            reports.close()


if __name__ == "__main__":
    unittest.main()
