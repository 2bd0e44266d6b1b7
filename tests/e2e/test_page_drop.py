"""Folders dragged onto the real application from another X client (the GTK
peer): the drop overlay, the page's import check in the illustrations mode,
the native check of the custom-set import in the icons mode, and a folder
without SVG files."""

import os
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import Peer, remove_tree  # noqa: E402
from page_support import PageTestCase  # noqa: E402

SVG_NS = 'xmlns="http://www.w3.org/2000/svg"'
ILLUSTRATIONS = {
    "handlers.svg": (
        f'<svg {SVG_NS} viewBox="0 0 40 40" onload="alert(1)">'
        '<defs><linearGradient id="g"><stop offset="0" stop-color="#f00"/></linearGradient></defs>'
        '<rect width="40" height="40" fill="url(#g)" style="stroke:url(https://example.invalid/x.svg#p)"/>'
        '<a href="https://example.invalid/"><circle r="4"/></a>'
        '<use href="https://example.invalid/s.svg#x"/>'
        '<path id="p" d="M0 0h4" onclick="x()"/><use href="#p"/></svg>'),
    # A no-break space in a value and in text, and "<" inside an attribute.
    "nbsp.svg": f'<svg {SVG_NS} viewBox="0 0 10 10"><text data-note="a &lt; b" x="1\u00a0">a\u00a0b</text></svg>',
    "plain.svg": f'<svg {SVG_NS} width="120px" height="80"><rect width="120" height="80" fill="#287755"/></svg>',
}
ICONS = {
    "star.svg": f'<svg {SVG_NS} viewBox="0 0 24 24"><path d="M12 2l3 7h7l-5.5 4 2 7-6.5-4.5L5.5 20l2-7L2 9h7z"/></svg>',
    "bolt.svg": f'<svg {SVG_NS} viewBox="0 0 24 24"><path fill="none" stroke="currentColor" d="M13 2 3 14h9l-1 8 10-12h-9z"/></svg>',
}
# The page sits inside the window; the peer's window sits below it.
PEER_AT = (40, 900)
PRESS_AT = (100, 940)
OVER_PAGE = (640, 400)

# The frame's banner against what it must not cover: every heading and
# control of the page but its own close button.
BANNER_FAULTS = """
const banner = document.querySelector('[role=alert]');
const b = banner.getBoundingClientRect();
const faults = [];
if (!banner.classList.contains('frame-banner')) faults.push(`banner of ${banner.parentElement.className}`);
for (const e of document.querySelectorAll('h1, h2, button, input, select, [role=menuitem]')) {
  if (banner.contains(e) || e.closest('dialog:not([open])')) continue;
  const r = e.getBoundingClientRect();
  if (r.width === 0 || r.height === 0) continue;
  if (r.left < b.right && b.left < r.right && r.top < b.bottom && b.top < r.bottom)
    faults.push(`${e.tagName} ${(e.getAttribute('aria-label') || e.textContent).slice(0, 30)} under the banner`);
}
return faults;
"""


def write_folder(parent, name, files):
    folder = os.path.join(parent, name)
    os.makedirs(folder)
    for file_name, text in files.items():
        with open(os.path.join(folder, file_name), "w", encoding="utf-8") as f:
            f.write(text)
    return folder


class DroppedFolders(PageTestCase):
    @classmethod
    def setUpClass(cls):
        cls.fixtures = tempfile.mkdtemp(prefix="kemrit-page-drop-")
        cls.illustrations = write_folder(cls.fixtures, "插画包", ILLUSTRATIONS)
        cls.icons = write_folder(cls.fixtures, "品牌图标", ICONS)
        cls.no_svg = write_folder(cls.fixtures, "说明文档", {"README.txt": "no drawings here"})
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        remove_tree(cls.fixtures)

    def setUp(self):
        self.js("window.__series = [];"
                "if (!window.__series_heard) window.addEventListener('kemrit-illustrations-updated',"
                "  (e) => window.__series.push(e.detail));"
                "window.__series_heard = true;")

    def need_import_commands(self):
        if not self.command_available("scan_svg_paths", {"paths": []}):
            self.skipTest("waits for the SVG scan and import commands")

    def drag(self, path, drop=True, screenshot=None):
        """Drags `path` from the peer onto the page until the page shows its
        overlay, then releases there (or back over the peer)."""
        peer = Peer(self.display, "source", *map(str, PEER_AT), path)
        try:
            self.xdotool("mousemove", *PRESS_AT)
            self.xdotool("mousedown", 1)
            # Past the drag threshold, still over the peer.
            self.xdotool("mousemove", PRESS_AT[0] + 10, PRESS_AT[1] - 10)
            peer.reports.wait("drag-begin")
            self.xdotool("mousemove", *OVER_PAGE)
            overlay = self.wait_js("const e = document.querySelector('.drop-overlay'); return e && e.textContent",
                                   message="the page never showed its drop overlay")
            if screenshot:
                self.screenshot(screenshot)
            if not drop:
                self.xdotool("mousemove", *PRESS_AT)
                self.wait_js("return !document.querySelector('.drop-overlay')")
            self.xdotool("mouseup", 1)
            self.wait_js("return !document.querySelector('.drop-overlay')")
            # The next drag starts from a released pointer with no drag in flight.
            peer.reports.wait("drag-gone")
        finally:
            peer.close()
        return overlay

    def wait_toast_gone(self):
        self.wait_js("return !document.querySelector('[role=status].toast')")

    def test_overlay_while_a_drag_is_over_the_window(self):
        self.click_rail("图标库")
        overlay = self.drag(self.icons, drop=False, screenshot="zh-light-drop-overlay")
        self.assertEqual(overlay, "松开鼠标，自动导入为自定义图标库将自动以文件夹名称建库，支持批量导入纯矢量 SVG")
        self.click_rail("插画库")
        overlay = self.drag(self.illustrations, drop=False, screenshot="zh-light-drop-overlay-illustrations")
        self.assertTrue(overlay.startswith("松开鼠标，自动导入为插画系列"), overlay)

    def test_folder_without_svg(self):
        self.need_import_commands()
        self.click_rail("图标库")
        self.drag(self.no_svg)
        self.wait_banner("拖入的内容中未找到 SVG 文件")
        self.click_label("关闭错误提示")

    def test_a_failed_drop_elsewhere_takes_a_row_of_its_own(self):
        # A drop that fails on the trash or the illustrations shows its banner
        # there, above the workspace: it covers no heading and no control, and
        # goes when another workspace is chosen.
        self.need_import_commands()
        names = {"zh": ("回收站", "插画库", "图标库"), "en": ("Trash", "Illustrations", "Icons")}
        message = {"zh": "拖入的内容中未找到 SVG 文件", "en": "No valid SVG files found in dropped items"}
        try:
            for language in ("zh", "en"):
                for theme in ("light", "dark"):
                    self.js("localStorage.setItem('kemrit.lang', arguments[0]);"
                            "localStorage.setItem('kemrit-theme', arguments[1])", language, theme)
                    self.reload()
                    self.wait_js("return document.documentElement.dataset.theme === arguments[0]", theme)
                    trash, illustrations, icons = names[language]
                    for rail in (trash, illustrations):
                        self.click_rail(rail)
                        self.wait_js("return !!document.querySelector('.workspace h1')")
                        self.drag(self.no_svg)
                        self.wait_banner(message[language])
                        self.assertEqual(self.js(BANNER_FAULTS), [], f"{language} {theme} {rail}")
                        self.screenshot(f"{language}-{theme}-drop-failed-{'trash' if rail == trash else 'illustrations'}")
                    self.click_rail(icons)
                    self.wait_js("return !document.querySelector('[role=alert]')")
        finally:
            self.js("localStorage.setItem('kemrit.lang', 'zh'); localStorage.removeItem('kemrit-theme')")
            self.reload()

    def test_illustrations_pass_the_page_check(self):
        self.need_import_commands()
        self.click_rail("插画库")
        self.drag(self.illustrations)
        self.wait_toast("已导入 3 幅插画到「插画包」")
        self.assertEqual(self.js("return window.__series"), [{"seriesId": self.series_id("插画包")}])
        records = {r["title"]: r for r in self.wd.invoke("imported_illustrations")["ok"]}
        self.assertEqual(sorted(records), ["handlers", "nbsp", "plain"])
        handlers = records["handlers"]["svg"]
        for gone in ("onload", "onclick", "https://", "<a"):
            self.assertNotIn(gone, handlers)
        self.assertIn("url(#g)", handlers)
        self.assertIn('<use href="#p"/>', handlers)
        self.assertIn("a\u00a0b", records["nbsp"]["svg"])
        self.assertEqual(records["plain"]["viewBox"], "0 0 120 80")
        self.assertEqual({r["collection"] for r in records.values()}, {"插画包"})

        # The series moved to the trash: the same folder dropped again brings
        # it back out, and shows it.
        series = self.series_id("插画包")
        self.driver(("remove_illustration", {"id": f"library/{series}"}))
        self.wait_toast_gone()
        self.drag(self.illustrations)
        self.wait_toast("已导入 0 幅插画到「插画包」")
        self.assertEqual(len(self.wd.invoke("imported_illustrations")["ok"]), 3)
        self.assertEqual(self.wd.invoke("trashed_illustrations")["ok"]["hiddenIds"], [])
        self.wait_js("return document.querySelector('.illustrations-main h1')?.textContent === '插画包'"
                     " && document.querySelectorAll('.illustration-card').length === 3"
                     " && !!document.querySelector(arguments[0])", f".sidebar-set[data-series='{series}']")
        self.screenshot("zh-light-drop-restores-series")

    def test_icons_pass_the_native_check(self):
        self.need_import_commands()
        self.click_rail("图标库")
        self.drag(self.icons)
        self.wait_toast("已导入 2 个图标到「品牌图标」")
        custom = [s for s in self.wd.invoke("libraries")["ok"] if s["prefix"].startswith("custom-")]
        self.assertEqual([(s["name"], s["count"]) for s in custom], [("品牌图标", 2)])

        self.wait_toast_gone()
        self.drag(self.icons)
        self.wait_toast("已导入 2 个图标到「品牌图标」")
        again = [s for s in self.wd.invoke("libraries")["ok"] if s["prefix"].startswith("custom-")]
        self.assertEqual(again, custom)

    @staticmethod
    def series_id(name):
        # FNV-1a over UTF-16 code units and the head of a second hash, as the page computes it.
        h1, h2 = 0x811C9DC5, 0x9E3779B9
        units = name.strip().encode("utf-16-le")
        for i in range(0, len(units), 2):
            c = int.from_bytes(units[i:i + 2], "little")
            h1 = ((h1 ^ c) * 0x01000193) & 0xFFFFFFFF
            h2 = ((h2 ^ (c + i // 2)) * 0x85EBCA6B) & 0xFFFFFFFF
        return f"imported-{h1:08x}{format(h2, 'x')[:4].rjust(4, '0')}"


if __name__ == "__main__":
    unittest.main()
