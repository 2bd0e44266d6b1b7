"""The page's frame on the real application: languages, theme, the pin and
its toasts, the trash badge, focus-search through the global shortcut, and a
screenshot of every workspace in both languages and both themes."""

import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import visible_windows  # noqa: E402
from page_support import PageTestCase  # noqa: E402

SEARCH_FIELD = "input[aria-label='搜索图标']"


class EnglishSystem(PageTestCase):
    language = "en"

    def test_1_english_labels_under_an_english_locale(self):
        self.assertEqual(self.rail_labels(), ["Icons", "Illustrations", "Projects", "Trash",
                                              "Settings & Backup", "Theme: system (click to switch)"])
        self.assertEqual(self.pressed_rail(), ["Icons"])
        self.assertTrue(self.exists(self.labelled("Hide Sidebar")))
        self.assertTrue(self.exists(self.labelled("Always on Top (stay above Figma)")))
        self.assertEqual(self.js("return document.querySelector(arguments[0]).placeholder", SEARCH_FIELD),
                         "Search icons, e.g. user, folder, arrow")
        # The navigation's label has no English twin: it stays Chinese.
        self.assertEqual(self.js("return document.querySelector('nav').getAttribute('aria-label')"), "素材库快捷切换")
        self.assertEqual(self.js("return document.documentElement.dataset.theme"), "light")
        # The base font is the desktop's interface font: on a bare X server,
        # GTK's default "Sans 10".
        self.assertRegex(self.js("return getComputedStyle(document.body).fontFamily"), r'^"?Sans"?, sans-serif$')
        self.screen_workspaces("en-light")

    def test_2_theme_cycle_and_a_stored_language_survive_a_restart(self):
        self.click_rail("Theme: system")
        self.assertEqual(self.js("return document.documentElement.dataset.theme"), "light")
        self.click_rail("Theme: light")
        self.wait_js("return document.documentElement.dataset.theme === 'dark'")
        self.assertEqual(self.js("return localStorage.getItem('kemrit-theme')"), "dark")
        self.assertEqual(self.js("return getComputedStyle(document.documentElement).backgroundColor"), "rgb(20, 22, 21)")
        self.screen_workspaces("en-dark")
        # Stored "zh" wins over the English system language.
        self.js("localStorage.setItem('kemrit.lang', 'zh')")

        self.restart()
        self.assertEqual(self.rail_labels(), ["图标库", "插画库", "项目素材夹", "回收站", "设置与数据备份",
                                              "外观主题：深色（点击切换）"])
        self.assertEqual(self.js("return document.documentElement.dataset.theme"), "dark")
        self.assertEqual(self.js("return document.querySelector(arguments[0]).title",
                                 self.rail_button("外观主题")), "外观：深色模式（点击切换）")
        self.screen_workspaces("zh-dark")
        self.click_rail("外观主题")
        self.wait_js("return document.documentElement.dataset.theme === 'light'")
        self.assertEqual(self.js("return localStorage.getItem('kemrit-theme')"), "system")


class ChineseFrame(PageTestCase):
    language = "zh"

    def test_chinese_workspaces(self):
        self.assertEqual(self.rail_labels()[:4], ["图标库", "插画库", "项目素材夹", "回收站"])
        self.screen_workspaces("zh-light")
        self.click_label("收起分组侧栏")
        self.wait_js("return document.querySelector('.app-root').classList.contains('library-sidebar-hidden')")
        self.assertEqual(self.js("return document.querySelector('.library-sidebar').offsetWidth"), 0)
        self.click_label("展开分组侧栏")
        self.wait_js("return document.querySelector('.library-sidebar').offsetWidth === 200")

    def test_pin_and_its_toasts(self):
        self.click_label("窗口置顶（拖入 Figma 不遮挡）")
        self.wait_toast("已开启窗口置顶（拖入 Figma 不遮挡）")
        pin = self.labelled("取消窗口置顶")
        self.assertEqual(self.js("return document.querySelector(arguments[0]).title", pin), "窗口置顶：已开启（点击取消）")
        self.screenshot("zh-light-toast")
        self.click(pin)
        self.wait_toast("已取消窗口置顶")
        self.assertTrue(self.exists(self.labelled("窗口置顶（拖入 Figma 不遮挡）")))

    def test_trash_badge_counts_a_set_removed_elsewhere(self):
        self.assertEqual(self.driver(("remove_library", {"prefix": "eva"}))[0].get("ok", "error"), None)
        try:
            self.reload()
            button = self.rail_button("回收站")
            self.wait_js("return document.querySelector(arguments[0]).getAttribute('aria-label') === '回收站 (1)'",
                         button)
            self.assertEqual(self.js("return document.querySelector(arguments[0]).title", button), "回收站 · 1 项")
            self.assertTrue(self.exists(f"{button} .rail-dot"))
        finally:
            self.driver(("restore_library", {"prefix": "eva"}))

    def press_twice_for_the_search(self):
        """The global shortcut on the focused window hides it; the next press
        brings it back and the page focuses its search."""
        self.wd.focus_window(self.display)
        reports = self.wd.reports
        outcomes = ("shortcut: window shown", "shortcut: window hidden")

        def press():
            before = len(reports.reported(*outcomes))
            subprocess.run(["xdotool", "key", "alt+space"], env=self.display.env(), check=True)
            reports.wait(*outcomes, count=before + 1)
            return reports.reported(*outcomes)[-1]

        self.assertEqual(press(), "shortcut: window hidden")
        self.assertFalse(visible_windows(self.display))
        self.assertEqual(press(), "shortcut: window shown")
        self.wait_js("const f = document.querySelector(arguments[0]);"
                     "return !!f && document.activeElement === f && document.hasFocus()", SEARCH_FIELD,
                     message="the page never focused its search")

    def test_focus_search_through_the_global_shortcut(self):
        self.wait_js("return document.hasFocus()")
        self.click_rail("插画库")
        self.wait_js("return !document.querySelector(arguments[0])", SEARCH_FIELD)
        self.press_twice_for_the_search()
        self.assertEqual(self.pressed_rail(), ["图标库"])

    def test_focus_search_with_the_trash_open(self):
        if not self.rail_enabled("回收站"):
            self.skipTest("the trash workspace has not landed yet")
        self.wait_js("return document.hasFocus()")
        self.click_rail("回收站")
        self.wait_js("return !document.querySelector(arguments[0])", SEARCH_FIELD)
        self.press_twice_for_the_search()
        self.assertEqual(self.pressed_rail(), ["图标库"])


if __name__ == "__main__":
    unittest.main()
