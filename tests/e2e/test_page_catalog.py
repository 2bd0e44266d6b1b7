"""The catalog dialog on the real application against the local HTTPS
harness, in Chinese and in English: loading, sorted, filtered and empty; an
install; a foreground update check that fails; a custom set from five chosen
files, two of them PNG; and renaming a set. Screenshots in
build/e2e-artifacts/page/catalog-*."""

import base64
import os
import sqlite3
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from catalog_support import collection, logo_network, png  # noqa: E402
from desktop_support import data_dir, remove_tree  # noqa: E402
from network_support import HttpsHarness  # noqa: E402
from page_support import PageTestCase, js  # noqa: E402

ZETA = {"prefix": "zeta", "width": 24, "height": 24,
        "icons": {name: {"body": f'<path fill="currentColor" d="M4 4h{i + 8}v{i + 8}H4z"/>'}
                  for i, name in enumerate(["box", "square", "tile"])}}
COLLECTIONS = {
    "fa6-solid": collection("fa6-solid", "Font Awesome 6 Solid", "https://fa.kemrit.test/", 1402),
    "lucide": collection("lucide", "Lucide", "https://lucide.kemrit.test/", 2161),
    "tabler": collection("tabler", "Tabler Icons", "https://tabler.kemrit.test/", 6462),
    "eva": collection("eva", "Eva Icons", "https://eva.kemrit.test/", 490),
    "bi": collection("bi", "Bootstrap Icons", "https://bi.kemrit.test/", 2078),
    "zeta": collection("zeta", "Zeta Icons", "https://zeta.kemrit.test/", 3),
    "alpha": collection("alpha", "Alpha Glyphs", "", 12),
}
SVG = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M{0} 2h10v10z"/></svg>'


class CatalogDialog(PageTestCase):
    language = "zh"

    @classmethod
    def extra_env(cls):
        return {"KEMRIT_TEST_NETWORK": cls.network}

    @classmethod
    def setUpClass(cls):
        cls.harness = HttpsHarness()
        cls.network = logo_network(cls.harness)
        cls.files = tempfile.mkdtemp(prefix="kemrit-page-catalog-")
        cls.set_catalog(COLLECTIONS, delay=3000)
        try:
            super().setUpClass()
        except Exception:
            cls.harness.close()
            remove_tree(cls.files)
            raise

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.harness.close()
        remove_tree(cls.files)

    @classmethod
    def set_catalog(cls, collections, delay=0):
        h = cls.harness
        mark = png(32, 32, (0xE0, 0x60, 0x20))
        cls.harness.set_routes([
            {"path": "/api/collections", "json": collections, "delayMs": delay},
            {"path": h.mirror_path(1, "zeta", "icons.json"), "json": ZETA},
            {"path": h.mirror_path(1, "zeta", "info.json"),
             "json": {"name": "Zeta Icons", "license": {"title": "MIT", "url": "https://example.com/mit"}}},
            {"path": "/", "host": "zeta.kemrit.test", "body": '<link rel="icon" href="/mark.png">'},
            {"path": "/", "host": "fa.kemrit.test", "body": '<link rel="icon" href="/mark.png">'},
            {"path": "/mark.png", "bodyBase64": base64.b64encode(mark).decode()},
        ])

    def t(self, zh, en):
        return en if self.language == "en" else zh

    def shot(self, name):
        self.screenshot(f"catalog-{self.language}-{name}")

    def dialog_text(self):
        return self.text_of(f"[role=dialog][aria-label={js('添加图标库')}]") or ""

    def rows(self):
        return self.js("return [...document.querySelectorAll('.catalog-row')].map((r) => r.dataset.prefix)")

    def row_button(self, prefix):
        return f".catalog-row[data-prefix={js(prefix)}] button"

    def open_catalog(self):
        self.click_label(self.t("添加图标库", "Add Library"))
        self.wait_js("return !!document.querySelector('[role=dialog]')")

    def close_catalog(self):
        self.click_label(self.t("关闭图标库目录", "Close icon catalog"))
        self.wait_js("return !document.querySelector('[role=dialog]')")

    def type_text(self, css, text, replace=False):
        """Types into a field as a person would; `replace` selects what is
        there first (Ctrl+A), so the new text replaces it."""
        element = self.wd.find(css)
        if replace:
            self.wd.session_request("POST", f"/element/{element}/value", {"text": "\ue009a\ue000\ue003"})
        if text:
            self.wd.session_request("POST", f"/element/{element}/value", {"text": text})

    def db_rows(self, sql, *args):
        with sqlite3.connect(os.path.join(data_dir(self.home), "icons.sqlite")) as db:
            return db.execute(sql, args).fetchall()

    def test_1_loading_sorted_filtered_and_empty(self):
        self.open_catalog()
        self.wait_js("return document.querySelector('.catalog-note')?.textContent.includes(arguments[0])",
                     self.t("正在获取图标库目录…", "Loading icon catalog…"))
        self.shot("loading")
        self.wait_js("return document.querySelectorAll('.catalog-row').length === 7")
        # Most stars first; sets without figures after them, by name.
        self.assertEqual(self.rows(), ["fa6-solid", "lucide", "tabler", "eva", "bi", "alpha", "zeta"])
        self.assertEqual(self.js("return document.querySelector(arguments[0]).getAttribute('aria-label')",
                                 self.row_button("zeta")), self.t("安装 Zeta Icons", "Install Zeta Icons"))
        self.assertEqual(self.text_of(".catalog-row[data-prefix='lucide'] .catalog-stars"), "25,877 Stars")
        self.assertEqual(self.text_of(".catalog-row[data-prefix='tabler'] .catalog-row-meta"),
                         self.t("6,462 个图标 · MIT", "6,462 icons · MIT"))
        # A logo fetched through library_logo for a row in view.
        self.wait_js("return !!document.querySelector(\".catalog-row[data-prefix='zeta'] img[src^='data:image/png']\")")
        self.shot("sorted")

        search = "[role=dialog] input[type=search]"
        self.click(search)
        self.type_text(search, "ICONS")
        self.wait_js("return document.querySelectorAll('.catalog-row').length === 4")
        self.assertEqual(self.rows(), ["tabler", "eva", "bi", "zeta"])
        self.shot("filtered")
        self.type_text(search, " nothing")
        self.wait_js("return document.querySelector('.catalog-note')?.textContent === arguments[0]",
                     self.t("没有找到匹配的图标库", "No matching icon libraries"))
        self.shot("no-match")
        self.type_text(search, "", replace=True)
        self.wait_js("return document.querySelectorAll('.catalog-row').length === 7")
        self.close_catalog()

        # An empty catalog offers a reload, which asks again.
        self.set_catalog({})
        self.open_catalog()
        reload = self.t("重新加载目录", "Reload Catalog")
        self.wait_js("return [...document.querySelectorAll('[role=dialog] button')].some((b) => b.textContent === arguments[0])",
                     reload)
        self.shot("empty")
        self.set_catalog(COLLECTIONS)
        self.js("[...document.querySelectorAll('[role=dialog] button')].find((b) => b.textContent === arguments[0])"
                ".setAttribute('data-reload', '')", reload)
        self.click("[data-reload]")
        self.wait_js("return document.querySelectorAll('.catalog-row').length === 7")
        self.close_catalog()

    def test_2_install_then_a_check_that_fails(self):
        self.open_catalog()
        self.wait_js("return document.querySelectorAll('.catalog-row').length === 7")
        self.click(self.row_button("zeta"))
        self.wait_toast(self.t("已安装 3 个图标", "已安装 3 个图标"))
        # The new set is the current set, and the dialog stays open.
        self.wait_js("return document.querySelector('.workspace-heading')?.textContent === 'Zeta Icons'")
        self.assertTrue(self.exists("[role=dialog]"))
        self.wait_js("return document.querySelector(arguments[0]).textContent.includes(arguments[1])",
                     self.row_button("zeta"), self.t("重新检查", "Recheck"))
        self.assertEqual(self.db_rows("SELECT count(*) FROM icons WHERE library='zeta'"), [(3,)])
        self.shot("installed")

        # Eva's copy is nowhere to be had: a background check fails quietly,
        # the foreground one marks the row and shows the banner. The button is
        # pressed in the same turn that finds it enabled (a background check
        # of eva disables it while it runs) and without a status word.
        status = ".catalog-row[data-prefix='eva'] .catalog-status"
        pressed = self.wait_js("const b = document.querySelector(arguments[0]); if (!b || b.disabled) return false;"
                               "const word = document.querySelector(arguments[1])?.textContent ?? null;"
                               "b.click(); return {word};", self.row_button("eva"), status)
        self.assertIsNone(pressed["word"])
        failure = "主源与备用源均下载失败。GitHub：下载源返回 HTTP 404"
        self.wait_js("return document.querySelector(arguments[0])?.textContent === arguments[1]",
                     status, self.t("检查失败", "Check failed"))
        self.assertEqual(self.text_of("[role=dialog] [role=alert] .error-text"), "检查更新失败，可重试：" + failure)
        self.shot("check-failed")
        self.close_catalog()

    def test_3_custom_set_from_five_files_two_of_them_png(self):
        folder = os.path.join(self.files, self.language)
        os.makedirs(folder)
        paths = []
        for i, name in enumerate(["arrow.svg", "photo.png", "BOLT.SVG", "scan.png", "leaf.svg"]):
            path = os.path.join(folder, name)
            with open(path, "wb") as out:
                out.write(png() if name.endswith(".png") else SVG.format(i + 2).encode())
            paths.append(path)
        self.open_catalog()
        name_field = f"input[aria-label={js(self.t('自定义图标库名称', 'Custom library name'))}]"
        self.click(name_field)
        self.type_text(name_field, "品牌图标")
        self.shot("import-named")
        # The files go through the web view's own file chooser (WebDriver's
        # way of answering it), all five at once.
        chooser = self.wd.find("input[type=file]")
        self.wd.session_request("POST", f"/element/{chooser}/value", {"text": "\n".join(paths)})
        self.wait_toast("已导入 3 个自定义图标到「品牌图标」")
        self.assertFalse(self.exists("[role=dialog]"))
        self.wait_js("return document.querySelector('.workspace-heading')?.textContent === '品牌图标'")
        prefix = self.db_rows("SELECT prefix FROM libraries WHERE name='品牌图标'")[0][0]
        self.assertTrue(prefix.startswith("custom-"))
        self.assertEqual(sorted(n for (n,) in self.db_rows("SELECT name FROM icons WHERE library=?", prefix)),
                         ["BOLT", "arrow", "leaf"])
        self.shot("imported")

    def test_4_rename(self):
        entry = ".sidebar-set[data-prefix='zeta']"
        self.wait_js("return !!document.querySelector(arguments[0])", entry)
        self.js("const e = document.querySelector(arguments[0]); const box = e.getBoundingClientRect();"
                "e.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true,"
                " clientX: box.left + 20, clientY: box.top + 10}))", entry)
        self.wait_js("return !!document.querySelector('[role=menu] [role=menuitem]')")
        self.click("[role=menu] [role=menuitem]")
        field = f"input[aria-label={js(self.t('新图标库名称', 'New library name'))}]"
        self.wait_js("return document.activeElement === document.querySelector(arguments[0])", field)
        self.assertEqual(self.js("return document.querySelector(arguments[0]).value", field), "Zeta Icons")
        self.shot("rename")
        self.type_text(field, "  Zeta 方块 ", replace=True)
        self.click("dialog[open] button[type=submit]")
        self.wait_toast(self.t("已重命名为「Zeta 方块」", 'Renamed to "Zeta 方块"'))
        self.wait_js("return document.querySelector(arguments[0] + ' .sidebar-entry-name')?.textContent === 'Zeta 方块'",
                     entry)
        self.assertEqual(self.db_rows("SELECT name FROM libraries WHERE prefix='zeta'"), [("Zeta 方块",)])
        self.shot("renamed")

    def test_5_a_failed_catalog_stays_in_its_dialog(self):
        # Offline, the catalog fails: the banner shows inside the dialog only
        # and goes with it, so no later screen has it over its heading.
        try:
            for theme in ("light", "dark"):
                self.js("localStorage.setItem('kemrit-theme', arguments[0])", theme)
                self.reload()
                self.wait_js("return document.documentElement.dataset.theme === arguments[0]", theme)
                self.harness.set_routes([{"path": "/api/collections", "status": 503, "body": "unavailable"}])
                self.open_catalog()
                text = self.wait_js("return document.querySelector('[role=dialog] [role=alert] .error-text')?.textContent")
                self.assertTrue(text.startswith("图标目录加载失败："), text)
                self.assertEqual(self.js("return document.querySelectorAll('[role=alert]').length"), 1)
                self.shot(f"{theme}-failed")
                self.close_catalog()
                self.assertFalse(self.exists("[role=alert]"))
                for zh, en in (("回收站", "Trash"), ("插画库", "Illustrations")):
                    label = self.t(zh, en)
                    self.click_rail(label)
                    self.wait_js("return [...document.querySelectorAll('nav.workspace-rail button[aria-pressed=true]')]"
                                 ".some((b) => b.getAttribute('aria-label').startsWith(arguments[0]))"
                                 " && !!document.querySelector('.workspace h1')", label)
                    self.assertFalse(self.exists("[role=alert]"))
                    self.shot(f"{theme}-failed-then-{en.lower()}")
                self.click_rail(self.t("图标库", "Icons"))
        finally:
            self.set_catalog(COLLECTIONS)
            self.js("localStorage.removeItem('kemrit-theme')")


class EnglishCatalogDialog(CatalogDialog):
    language = "en"


if __name__ == "__main__":
    unittest.main()
