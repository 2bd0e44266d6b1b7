"""The settings dialog on the real application, in Chinese and in English:
each section; a new version found, with its download reaching a stand-in
xdg-open; a backup exported to a path picked in the real save dialog, data
changed, then restored from it through the real open dialog (the data and the
four stored keys back, a key planted in the backup not written); a file that
is no backup refused; and the copied MCP snippet run as written.
Screenshots in build/e2e-artifacts/page/settings-*."""

import json
import os
import sqlite3
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import data_dir, file_dialogs_on_working_folder, remove_tree  # noqa: E402
from network_support import HttpsHarness  # noqa: E402
from page_support import PageTestCase, js  # noqa: E402

SITE = "https://kemrit.vellox-labs.com/"
VERSION_DOCUMENT = {"version": "0.3.0", "downloadUrl": SITE + "download/0.3.0?os=linux", "homepageUrl": SITE,
                    "notes": ["更快的搜索", "新的插画", "修复备份", "更多图标库", "第五条"], "releasedAt": "2026-12-01"}
# The four keys a backup carries, as the page stores them.
BACKED_UP = {"kemrit-icon-library-order": '["tabler","eva"]',
             "kemrit-illustration-library-order": '["gitlab"]',
             "kemrit-illustration-library-names": '{"gitlab":"我的系列"}',
             "kemrit-brand-colors": '["#112233"]'}
# Reports what it was asked to open on the application's standard error,
# which it inherits: the test waits for that report.
OPENER = """#!/bin/sh
printf 'kemrit: xdg-open %s\\n' "$*" >&2
"""


class SettingsDialog(PageTestCase):
    language = "zh"

    @classmethod
    def extra_env(cls):
        # The restore dialog opens after the export made the backup a recent
        # file: it must open on a folder, where a typed path is taken.
        return {"KEMRIT_TEST_NETWORK": cls.harness.network_file(),
                "PATH": cls.bin + os.pathsep + os.environ.get("PATH", ""),
                **file_dialogs_on_working_folder(cls.home)}

    @classmethod
    def setUpClass(cls):
        cls.harness = HttpsHarness([{"path": "/site/version.json", "json": VERSION_DOCUMENT}])
        cls.scratch = tempfile.mkdtemp(prefix="kemrit-page-settings-")
        cls.bin = os.path.join(cls.scratch, "bin")
        os.makedirs(cls.bin)
        opener = os.path.join(cls.bin, "xdg-open")
        with open(opener, "w") as out:
            out.write(OPENER)
        os.chmod(opener, stat.S_IRWXU)
        try:
            super().setUpClass()
        except Exception:
            cls.harness.close()
            remove_tree(cls.scratch)
            raise

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        cls.harness.close()
        remove_tree(cls.scratch)

    def t(self, zh, en):
        return en if self.language == "en" else zh

    def shot(self, name):
        self.screenshot(f"settings-{self.language}-{name}")

    def dialog_button(self, text):
        """CSS of the settings dialog's button whose text begins with `text`,
        once it is there."""
        self.wait_js("document.querySelectorAll('[data-test-button]').forEach((b) => b.removeAttribute('data-test-button'));"
                     "const b = [...document.querySelectorAll('[role=dialog] button')]"
                     ".find((e) => e.textContent.trim().startsWith(arguments[0]));"
                     "if (b) b.setAttribute('data-test-button', ''); return !!b;", text)
        return "[data-test-button]"

    def open_settings(self):
        self.click_rail(self.t("设置与数据备份", "Settings & Backup"))
        self.wait_js("return !!document.querySelector('[role=dialog][aria-label=\"使用说明\"]')")

    def close_settings(self):
        if self.exists("[role=dialog]"):
            self.click_label("关闭设置")
        self.wait_js("return !document.querySelector('[role=dialog]')")

    def opened(self):
        return [line[len("xdg-open "):] for line in self.wd.reports.starting("xdg-open ")]

    def wait_opened(self, count):
        self.wd.reports.wait_starting("xdg-open ", count=count)
        return self.opened()

    def titled_windows(self):
        """The shown windows that have a title (a dialog's may be Chinese,
        which xdotool's own name pattern does not match here)."""
        env = self.display.env()
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", ".*"], env=env,
                               capture_output=True, text=True).stdout.split()
        return [w for w in found if subprocess.run(["xdotool", "getwindowname", w], env=env,
                                                   capture_output=True, text=True).stdout.strip()]

    def native_dialog(self, press, keys, path):
        """Presses the page's button `press`, then answers the native file
        dialog it opens as a person would once it is on the screen: `keys`
        (such as ctrl+l for the location field), the path typed in, then
        Return until the dialog is gone: GTK ignores it while it still looks
        the typed path up, which nothing outside shows. The caller waits for
        the page's answer."""
        reports = self.wd.reports
        shown = len(reports.starting("dialog mapped: "))
        main = set(self.titled_windows())
        self.click(press)
        reports.wait_starting("dialog mapped: ", count=shown + 1)
        dialogs = [w for w in self.titled_windows() if w not in main]
        self.assertTrue(dialogs, "no file dialog")
        env = self.display.env()
        subprocess.run(["xdotool", "windowfocus", "--sync", dialogs[-1]], env=env, check=True)
        subprocess.run(["xdotool", "key", keys], env=env, check=True)
        subprocess.run(["xdotool", "type", "--delay", "15", path], env=env, check=True)
        dialog = dialogs[-1]
        for _ in range(6):
            # A key sent with --window to the focused window goes through XTEST,
            # and its release, sent once the dialog is gone, never arrives: the
            # key stays down and repeats into the page. So: the dialog focused,
            # a whole Return, then time for the dialog to go.
            if subprocess.run(["xdotool", "windowfocus", "--sync", dialog], env=env, capture_output=True).returncode:
                return
            subprocess.run(["xdotool", "key", "Return"], env=env, check=True)
            deadline = time.monotonic() + 10
            while dialog in self.titled_windows():
                if time.monotonic() > deadline:
                    break
                time.sleep(0.1)
            else:
                return
        self.shot("dialog-stuck")
        self.fail("the file dialog did not take the typed path")

    def storage(self, keys):
        return self.js("return Object.fromEntries(arguments[0].map((k) => [k, localStorage.getItem(k)]))", keys)

    def db(self):
        return sqlite3.connect(os.path.join(data_dir(self.home), "icons.sqlite"))

    def test_1_sections_language_and_shortcut(self):
        self.open_settings()
        self.assertEqual(self.text_of("[role=dialog] h2"), self.t("设置与数据备份", "Settings & Backup"))
        headings = self.js("return [...document.querySelectorAll('.settings-section h3')].map((h) => h.textContent)")
        self.assertEqual(headings, [self.t("界面语言", "Interface Language"), self.t("全局呼出快捷键", "Global Shortcut"),
                                    self.t("版本与检查更新", "Version & Updates") + "v0.2.4",
                                    self.t("本地数据备份与恢复", "Local Backup & Restore"),
                                    self.t("AI 编程接入（本地 MCP Server）", "AI Coding Integration (Local MCP Server)")])
        self.shot("sections")
        # The same in the dark theme (system → light → dark, and back to system).
        self.close_settings()
        theme = self.t("外观主题", "Theme:")
        self.click_rail(theme)
        self.click_rail(theme)
        self.wait_js("return document.documentElement.dataset.theme === 'dark'")
        self.open_settings()
        self.shot("sections-dark")
        self.close_settings()
        self.click_rail(theme)
        self.open_settings()

        # The other language at once, then back.
        other = "en" if self.language == "zh" else "zh"
        self.click(f"[role=dialog] select[aria-label={js(self.t('界面语言', 'Interface Language'))}] option[value={other}]")
        self.wait_js("return document.querySelector('[role=dialog] h2').textContent === arguments[0]",
                     "Settings & Backup" if other == "en" else "设置与数据备份")
        self.shot(f"language-{other}")
        label = "Interface Language" if other == "en" else "界面语言"
        self.click(f"[role=dialog] select[aria-label={js(label)}] option[value={self.language}]")
        self.wait_js("return localStorage.getItem('kemrit.lang') === arguments[0]", self.language)

        # The global shortcut: registered and saved.
        shortcut = f"[role=dialog] select[aria-label={js(self.t('全局呼出快捷键', 'Global Shortcut'))}]"
        self.click(f"{shortcut} option[value='alt+i']")
        self.wait_toast(self.t("全局快捷键已更新", "Global shortcut updated"))
        with open(os.path.join(data_dir(self.home), "shortcut.txt")) as saved:
            self.assertEqual(saved.read(), "alt+i")
        self.click(f"{shortcut} option[value='off']")
        self.wait_toast(self.t("已关闭全局快捷键", "Global shortcut disabled"))
        self.close_settings()

    def test_2_update_found_and_links(self):
        # The silent check 2.5 s after start has found it: the rail says so.
        settings_with_update = self.t("设置与数据备份 (v0.3.0)", "Settings & Backup (v0.3.0)")
        self.wait_js("return !!document.querySelector(arguments[0])", self.labelled(settings_with_update))
        self.open_settings()
        self.assertEqual(self.text_of(".update-banner strong"),
                         self.t("发现新版本 v0.3.0 · 2026-12-01", "New version v0.3.0 available · 2026-12-01"))
        self.assertEqual(self.js("return [...document.querySelectorAll('.update-banner li')].map((l) => l.textContent)"),
                         VERSION_DOCUMENT["notes"][:4])
        self.click(self.dialog_button(self.t("检查更新", "Check for Updates")))
        self.wait_toast("发现新版本 v0.3.0")
        self.shot("update-found")

        before = len(self.opened())
        self.click(self.dialog_button(self.t("下载新版 v0.3.0", "Download v0.3.0")))
        self.assertEqual(self.wait_opened(before + 1)[-1], VERSION_DOCUMENT["downloadUrl"])
        self.click(self.dialog_button(self.t("访问官网", "Website")))
        self.assertEqual(self.wait_opened(before + 2)[-1], SITE)
        self.click(self.dialog_button(self.t("问题反馈", "Feedback")))
        self.assertEqual(self.wait_opened(before + 3)[-1], SITE + "?feedback=1&v=0.2.4")
        self.close_settings()

    def test_3_backup_export_change_restore(self):
        folder = os.path.join(self.scratch, f"backups-{self.language}")
        os.makedirs(folder)
        target = os.path.join(folder, "saved.sqlite")
        self.js("for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);", BACKED_UP)
        self.open_settings()
        # The save dialog proposes the name; the person types a whole path.
        self.native_dialog(self.dialog_button(self.t("导出数据备份", "Export Backup")), "ctrl+a", target)
        self.wait_toast("数据备份已导出（含排序与重命名）")
        with sqlite3.connect(target) as backup:
            self.assertEqual(dict(backup.execute("SELECT key, value FROM app_prefs")), BACKED_UP)
            # Planted in the file: a key the page does not back up, and one of its own.
            backup.executemany("INSERT OR REPLACE INTO app_prefs(key, value) VALUES(?, ?)",
                               [("kemrit-theme", "dark"), ("planted-key", "x"), ("kemrit.lang", "en" if self.language == "zh" else "zh")])
        self.close_settings()

        # Changed after the export: a set moved to the trash, the keys rewritten.
        self.js("const e = document.querySelector(\".sidebar-set[data-prefix='eva']\"); const box = e.getBoundingClientRect();"
                "e.dispatchEvent(new MouseEvent('contextmenu', {bubbles: true, cancelable: true,"
                " clientX: box.left + 20, clientY: box.top + 10}))")
        # The menu's last item, once it is laid out and on top where a click lands.
        self.wait_js("const item = [...document.querySelectorAll('[role=menu] [role=menuitem]')].at(-1);"
                     "if (!item) return false; const box = item.getBoundingClientRect();"
                     "const top = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);"
                     "if (!box.width || !(top && item.contains(top))) return false;"
                     "item.setAttribute('data-remove', ''); return true;")
        self.click("[data-remove]")
        self.wait_js("return !document.querySelector(\".sidebar-set[data-prefix='eva']\")")
        self.wait_js("return !!document.querySelector(arguments[0])", self.rail_button(self.t("回收站 (1)", "Trash (1)")))
        changed = {key: '["changed"]' for key in BACKED_UP}
        self.js("for (const [k, v] of Object.entries(arguments[0])) localStorage.setItem(k, v);", changed)
        theme_before = self.js("return localStorage.getItem('kemrit-theme')")

        self.open_settings()
        self.native_dialog(self.dialog_button(self.t("从备份恢复", "Restore Backup")), "ctrl+l", target)
        self.wait_toast("数据备份已恢复")
        self.assertFalse(self.exists("[role=dialog]"))
        # The removal's undo belonged to the database that was replaced.
        self.assertFalse(self.exists(".toast .toast-action"))
        # In place, without a reload: the set is back in the sidebar in the
        # restored order, the trash is empty again.
        self.wait_js("return [...document.querySelectorAll('.sidebar-set')].map((e) => e.dataset.prefix)"
                     ".slice(0, 2).join() === 'tabler,eva'")
        self.wait_js("return !document.querySelector(arguments[0])", self.rail_button(self.t("回收站 (", "Trash (")))
        with self.db() as live:
            self.assertEqual(live.execute("SELECT count(*) FROM removed_libraries").fetchone(), (0,))
        self.assertEqual(self.storage(list(BACKED_UP)), BACKED_UP)
        self.assertEqual(self.storage(["planted-key", "kemrit-theme", "kemrit.lang"]),
                         {"planted-key": None, "kemrit-theme": theme_before, "kemrit.lang": self.language})
        self.shot("restored")

    def test_4_a_file_that_is_no_backup_is_refused(self):
        other = os.path.join(self.scratch, f"notes-{self.language}.sqlite")
        with sqlite3.connect(other) as db:
            db.execute("CREATE TABLE icons(id INTEGER PRIMARY KEY)")
        with self.db() as live:
            before = live.execute("SELECT count(*) FROM libraries").fetchone()
        self.open_settings()
        self.native_dialog(self.dialog_button(self.t("从备份恢复", "Restore Backup")), "ctrl+l", other)
        self.wait_js("return document.querySelector('[role=dialog] [role=alert] .error-text')?.textContent === arguments[0]",
                     "恢复备份失败：所选文件不是Kemrit的数据备份")
        self.assertTrue(self.exists("[role=dialog]"))
        with self.db() as live:
            self.assertEqual(live.execute("SELECT count(*) FROM libraries").fetchone(), before)
        self.shot("not-a-backup")

        # A backup written by a newer Kemrit is refused the same way.
        newer = os.path.join(self.scratch, f"newer-{self.language}.sqlite")
        with self.db() as live, sqlite3.connect(newer) as copy:
            live.backup(copy)
            copy.execute("PRAGMA user_version=42")
        self.native_dialog(self.dialog_button(self.t("从备份恢复", "Restore Backup")), "ctrl+l", newer)
        self.wait_js("return document.querySelector('[role=dialog] [role=alert] .error-text')?.textContent === arguments[0]",
                     "恢复备份失败：该备份来自更新版本的Kemrit，请升级后再恢复")
        with self.db() as live:
            self.assertEqual(live.execute("SELECT count(*) FROM libraries").fetchone(), before)
            self.assertEqual(live.execute("PRAGMA user_version").fetchone(), (9,))
        self.shot("newer-backup")
        self.close_settings()

    def test_5_the_copied_mcp_snippet_runs(self):
        self.open_settings()
        self.click(self.dialog_button(self.t("复制 MCP 配置 JSON", "Copy MCP Config JSON")))
        self.wait_toast(self.t("MCP 配置 JSON 已复制，可直接贴进 Antigravity / Cursor / Claude Code", "MCP config JSON copied"))
        copied = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=self.display.env(),
                                capture_output=True, text=True, timeout=10, check=True).stdout
        self.assertEqual(copied, json.dumps(json.loads(copied), indent=2, ensure_ascii=False))
        server = json.loads(copied)["mcpServers"]["kemrit"]
        self.assertEqual(server["args"], ["--mcp"])
        self.assertEqual(os.path.realpath(server["command"]), os.path.realpath(os.path.join(
            os.environ.get("KEMRIT_BUILD_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build")), "vellox")))
        request = {"jsonrpc": "2.0", "id": 1, "method": "initialize",
                   "params": {"protocolVersion": "2024-11-05", "capabilities": {},
                              "clientInfo": {"name": "settings-test", "version": "1"}}}
        done = subprocess.run([server["command"], *server["args"]], input=json.dumps(request) + "\n",
                              capture_output=True, text=True, timeout=60,
                              env={**os.environ, "KEMRIT_DB_PATH": os.path.join(self.scratch, f"mcp-{self.language}.sqlite")})
        answer = json.loads(done.stdout.splitlines()[0])
        self.assertEqual(answer["id"], 1)
        self.assertEqual(answer["result"]["protocolVersion"], "2024-11-05")
        self.close_settings()

    def test_6_a_later_success_clears_a_failed_check(self):
        # The update servers answer nothing now.
        self.harness.set_routes([])
        banner = "[role=dialog] [role=alert] .error-text"
        shortcut = f"[role=dialog] select[aria-label={js(self.t('全局呼出快捷键', 'Global Shortcut'))}]"
        try:
            self.open_settings()
            for name, act, toast in (
                    ("mcp", lambda: self.click(self.dialog_button(self.t("复制 MCP 配置 JSON", "Copy MCP Config JSON"))),
                     self.t("MCP 配置 JSON 已复制", "MCP config JSON copied")),
                    ("shortcut", lambda: self.click(f"{shortcut} option[value='alt+i']"),
                     self.t("全局快捷键已更新", "Global shortcut updated"))):
                self.click(self.dialog_button(self.t("检查更新", "Check for Updates")))
                self.wait_js("return document.querySelector(arguments[0])?.textContent.startsWith('检查更新失败：')", banner,
                             message=f"no failed check in the banner: {self.banner()!r}")
                self.shot(f"update-check-failed-{name}")
                act()
                self.wait_toast(toast)
                self.wait_js("return !document.querySelector(arguments[0])", banner,
                             message=f"the banner stayed after {name}: {self.banner()!r}")
                self.shot(f"update-check-failed-then-{name}")
        finally:
            self.harness.set_routes([{"path": "/site/version.json", "json": VERSION_DOCUMENT}])
        self.close_settings()


class EnglishSettingsDialog(SettingsDialog):
    language = "en"


if __name__ == "__main__":
    unittest.main()
