"""The projects workspace on the real application: the list with create,
rename and delete, adding from the icon detail and from a batch, the project
page, and the batch export in all six formats into folders picked in the real
GTK dialog (driven with xdotool), in Chinese and in English."""

import base64
import json
import os
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from desktop_support import (answer_folder_picker, close_left_open, data_dir, file_dialogs_on_working_folder,  # noqa: E402
                             remove_tree)
from page_support import DRIVER, PageTestCase, js  # noqa: E402

SVG_NS = "http://www.w3.org/2000/svg"


def svg(body, view_box="0 0 24 24"):
    return f'<svg xmlns="{SVG_NS}" viewBox="{view_box}">{body}</svg>'


def asset(key, title, kind="icon", body='<path d="M4 12h16"/>'):
    return {"key": key, "title": title, "kind": kind, "svg": svg(body), "license": "MIT",
            "source": "Tabler Icons" if kind == "icon" else "插画包"}


# Listed in this order on the project page (the newest asset comes first).
ARROW = '<path d="M4 12h16M14 6l6 6-6 6" fill="none" stroke="currentColor" stroke-width="2"/>'
EXPORTED = [
    asset("icon:tabler/Arrow", "Arrow", body=ARROW),
    asset("icon:lucide/arrow", "arrow", body='<path d="M4 4h16v16H4z" onclick="alert(1)"/><script>alert(2)</script>'),
    asset("illustration:pack/up", "..", "illustration", '<circle cx="12" cy="12" r="8" fill="#287755"/>'),
    asset("illustration:pack/2fa", "2fa", "illustration", '<rect x="4" y="4" width="16" height="16" rx="3"/>'),
]


class ProjectsPage(PageTestCase):
    """Helpers shared by both languages."""

    @classmethod
    def extra_env(cls):
        return file_dialogs_on_working_folder(cls.home)

    # --- the page --------------------------------------------------------

    def button(self, text, scope="//"):
        """XPath of a button whose text, trimmed, is `text`."""
        return f"{scope}button[normalize-space(.)={js(text)}]"

    def find_xpath(self, xpath):
        found = self.wd.session_request("POST", "/element", {"using": "xpath", "value": xpath})
        return next(iter(found.values()))

    def click_xpath(self, xpath):
        self.wait_js("return !!document.evaluate(arguments[0], document, null, 9, null).singleNodeValue", xpath,
                     message=f"nothing at {xpath}")
        self.wd.session_request("POST", f"/element/{self.find_xpath(xpath)}/click", {})

    def click_button(self, text, scope="//"):
        self.click_xpath(self.button(text, scope))

    def type_into(self, css, text):
        """Types into a field as a person would: select what is there, then the keys."""
        self.wait_js("return !!document.querySelector(arguments[0])", css)
        element = self.wd.find(css)
        self.js("document.querySelector(arguments[0]).select()", css)
        self.wd.session_request("POST", f"/element/{element}/value", {"text": text})
        self.wait_js("return document.querySelector(arguments[0]).value === arguments[1]", css, text,
                     message=f"{css} did not take {text!r}")

    def in_dialog(self):
        return "//dialog[@open]//"

    def wait_text(self, css, text):
        self.wait_js("return document.querySelector(arguments[0])?.textContent === arguments[1]", css, text,
                     message=f"{css} never read {text!r} (it reads {self.text_of(css)!r})")

    def dialog_title(self):
        return self.text_of("dialog[open] h2")

    def project_names(self):
        return self.js("return [...document.querySelectorAll('.project-open .project-name')].map((e) => e.textContent)")

    def open_projects(self, label="项目素材夹"):
        self.click_rail(label)
        self.wait_js("return !!document.querySelector('.projects-main')")

    def open_project(self, name):
        self.click_xpath(f"//button[contains(@class, 'project-open')][.//span[normalize-space(.)={js(name)}]]")
        self.wait_js("return !!document.querySelector('.project-count')", message="the project page did not load")

    def seed(self, name, assets):
        """A project filled through the driver (one call at a time: the driver
        runs the calls of one input side by side), then the page reloaded."""
        project = self.call("project_create", {"name": name})
        for item in reversed(assets):
            self.call("project_add", {"project": project, "asset": item})
        self.reload()
        return project

    def call(self, command, args):
        db = os.path.join(data_dir(self.home), "icons.sqlite")
        line = json.dumps({"id": 0, "cmd": command, "args": args}) + "\n"
        done = subprocess.run([DRIVER, db], input=line, capture_output=True, text=True, timeout=120, check=True)
        answer = json.loads(done.stdout)
        self.assertNotIn("err", answer, f"{command}: {answer}")
        return answer["ok"]

    # --- the GTK folder picker ----------------------------------------------

    def pick_folder(self, title, folder, open_picker):
        """Answers the export's folder picker; waits until the export step has
        ended (the dialog's buttons enabled again, or the dialog closed)."""
        window = answer_folder_picker(self.display, self.wd.reports, title, folder, open_picker)
        try:
            self.wait_js("const b = document.querySelector('dialog[open] button.primary-button'); return !b || !b.disabled",
                         timeout=120, message=f"the export step did not end after the picker {title!r}")
        except AssertionError:
            close_left_open(self.display, window)
            raise

    def export(self, project, fmt, folder, size=None, export_label="选择文件夹并导出"):
        """Runs the batch export dialog of the open project page into `folder`."""
        self.click_button("批量导出" if export_label == "选择文件夹并导出" else "Batch Export")
        self.wait_js("return !!document.querySelector('dialog[open] input[name=batch-format]')")
        self.click(f"dialog[open] input[name=batch-format][value={js(fmt)}]")
        if size:
            self.click(f"dialog[open] input[name=batch-size][value={js(str(size))}]")
        self.pick_folder(f"导出「{project}」素材", folder, lambda: self.click_button(export_label, self.in_dialog()))

    def status(self):
        return self.text_of(".project-status")

    def wait_status(self, text):
        self.wait_js("return document.querySelector('.project-status')?.textContent === arguments[0]", text,
                     message=f"no status {text!r} (status: {self.status()!r})")

    def settle_grid(self):
        """Waits until the grid's column count holds over two animation frames."""
        columns = ("const row = document.querySelector('.icon-row');"
                   "return row ? getComputedStyle(row).gridTemplateColumns.split(' ').length : 0;")
        for _ in range(50):
            before = self.js(columns)
            self.wd.execute_async("const done = arguments[arguments.length - 1];"
                                  "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")
            if before and self.js(columns) == before:
                return
        self.fail("the grid's columns never settled")

    def select_card(self, index, ctrl=False):
        """A real click on the grid's card number `index`, Ctrl held for the batch."""
        self.wait_js("return document.querySelectorAll('.icon-card').length > arguments[0]", index)
        css = f"[data-icon-id={js(self.js('return document.querySelectorAll(`.icon-card`)[arguments[0]].dataset.iconId', index))}]"
        if not ctrl:
            self.click(css)
            return
        element = self.wd.find(css)
        origin = {"element-6066-11e4-a52e-4f735466cecf": element}
        self.wd.session_request("POST", "/actions", {"actions": [
            {"type": "key", "id": "keys", "actions": [
                {"type": "keyDown", "value": "\ue009"}, {"type": "pause", "duration": 0},
                {"type": "pause", "duration": 0}, {"type": "pause", "duration": 0},
                {"type": "keyUp", "value": "\ue009"}]},
            {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}, "actions": [
                {"type": "pause", "duration": 0}, {"type": "pointerMove", "origin": origin, "x": 0, "y": 0},
                {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0},
                {"type": "pause", "duration": 0}]}]})
        self.wd.session_request("DELETE", "/actions")


class ChineseProjects(ProjectsPage):
    language = "zh"

    def setUp(self):
        self.out = tempfile.mkdtemp(prefix="kemrit-projects-")

    def tearDown(self):
        remove_tree(self.out)

    def test_1_list_create_rename_delete(self):
        self.open_projects()
        self.wait_text(".projects-main .empty-state h2", "还没有项目")
        self.screenshot("zh-projects-empty")
        self.click_button("新建项目")
        self.type_into("input[aria-label='新项目名称']", "  官网改版 ")
        self.screenshot("zh-projects-create")
        self.click_button("创建")
        self.wait_js("return document.querySelector('.project-page h1')?.textContent === '官网改版'")
        self.wait_text(".project-count", "0 项素材")
        self.wait_text(".projects-main .empty-state h2", "项目还没有素材")
        self.screenshot("zh-project-page-empty")
        self.click_label("返回项目列表")
        self.wait_js("return document.activeElement?.classList.contains('project-open')")

        for name in ("App 图标", "海报"):
            self.click_button("新建项目")
            self.type_into("input[aria-label='新项目名称']", name)
            self.click_button("创建")
            self.wait_js("return document.querySelector('.project-page h1')?.textContent === arguments[0]", name)
            self.click_label("返回项目列表")
        self.wait_js("return document.querySelectorAll('.project-open').length === 3")
        self.assertEqual(self.project_names(), sorted(["官网改版", "App 图标", "海报"], key=lambda n: n))
        self.assertEqual(self.text_of(".projects-count"), "3")
        self.screenshot("zh-projects-filled")

        self.click_label("重命名项目 海报")
        self.wait_js("return document.activeElement?.getAttribute('aria-label') === '项目新名称'")
        self.type_into("dialog[open] input", "官网改版")
        self.click_button("保存", self.in_dialog())
        self.wait_js("return document.querySelector('dialog[open] [role=alert]')?.textContent === '已存在同名项目'")
        self.screenshot("zh-projects-rename-failed")
        self.type_into("dialog[open] input", "海报 2026")
        self.click_button("保存", self.in_dialog())
        self.wait_toast("已重命名为「海报 2026」")
        self.wait_js("return !document.querySelector('dialog[open]')")

        self.click_label("删除项目 App 图标")
        self.wait_text("dialog[open] h2", "删除「App 图标」？")
        self.screenshot("zh-projects-delete")
        self.click_button("删除项目", self.in_dialog())
        self.wait_toast("项目已删除")
        self.assertEqual(self.project_names(), ["官网改版", "海报 2026"])
        self.assertEqual([p["name"] for p in self.wd.invoke("project_list")["ok"]], ["官网改版", "海报 2026"])

    def test_2_add_from_the_detail_panel_and_a_batch(self):
        project = self.seed("加入测试", [])
        self.click_rail("图标库")
        self.select_card(0)
        self.wait_js("return !!document.querySelector('.detail-panel')")
        name = self.text_of(".detail-name")
        self.click_button("加入项目", "//aside[contains(@class,'detail-panel')]//")
        self.wait_js("return document.querySelector('dialog[open] h2')?.textContent === '加入项目素材夹'")
        self.click(f"dialog[open] input[value='{project}']")
        self.screenshot("zh-add-to-project")
        self.click_button("加入此项目", self.in_dialog())
        self.wait_toast("已加入「加入测试」")
        self.assertTrue(self.exists(".toast .toast-action"))
        self.screenshot("zh-added-toast")
        assets = self.wd.invoke("project_assets", {"project": project})["ok"]
        self.assertEqual([(a["title"], a["kind"]) for a in assets], [(name, "icon")])
        self.assertTrue(assets[0]["key"].startswith("icon:") and assets[0]["key"].endswith("/" + name))
        self.assertEqual(self.js("return localStorage.getItem('kemrit-recent-project')"), str(project))

        self.click_button("收起")
        # The grid takes the panel's room and may change its columns: the
        # cards are clicked once they have settled.
        self.wait_js("return !document.querySelector('.detail-panel')")
        self.settle_grid()
        for index in (1, 2, 3):
            self.select_card(index, ctrl=True)
            self.wait_js("return document.querySelectorAll('.icon-card.multi-selected').length === arguments[0]", index,
                         message=f"Ctrl+click {index} did not add to the batch")
        self.wait_js("return !!document.querySelector('[aria-label=批量操作]')")
        self.click_button("加入项目", "//*[@aria-label='批量操作']//")
        self.wait_js("return document.querySelector('dialog[open] h2')?.textContent === '将 3 个素材加入项目'")
        self.assertEqual(self.text_of("dialog[open] label"), "加入测试（最近使用）")
        self.click_button("加入此项目", self.in_dialog())
        self.wait_toast("已将 3 个素材加入项目")
        self.screenshot("zh-added-batch-toast")
        self.wait_js("return !document.querySelector('[aria-label=批量操作]')")
        self.assertEqual(len(self.wd.invoke("project_assets", {"project": project})["ok"]), 4)

        self.open_projects()
        self.open_project("加入测试")
        self.assertEqual(self.text_of(".project-count"), "4 项素材")
        self.wait_js("return [...document.querySelectorAll('.asset-card img')].every((i) => i.complete && i.naturalWidth > 0)")
        self.screenshot("zh-project-page")
        self.click_label(f"从项目移除 {name}")
        self.wait_js("return document.querySelectorAll('.asset-card').length === 3")
        self.click_button("复制 SVG", "(//div[contains(@class,'asset-card')])[1]//")
        self.wait_status("SVG 已复制")
        self.click_label("返回项目列表")

    def test_3_batch_export_in_six_formats(self):
        self.seed("导出", EXPORTED)
        self.open_projects()
        self.open_project("导出")
        self.assertEqual(self.text_of(".project-count"), "4 项素材")

        def folder(name):
            path = os.path.join(self.out, name)
            os.makedirs(path)
            return path

        def read(path, mode="r"):
            with open(path, mode, **({} if "b" in mode else {"encoding": "utf-8"})) as f:
                return f.read()

        clean = svg('<path d="M4 4h16v16H4z"/>')
        target = folder("svg")
        self.export("导出", "svg", target + "/")
        self.wait_status("已导出 4 个 SVG 素材")
        self.assertEqual(sorted(os.listdir(target)), ["2fa.svg", "Arrow.svg", "arrow-2.svg", "asset.svg"])
        self.assertEqual(read(os.path.join(target, "Arrow.svg")), svg(ARROW))
        self.assertEqual(read(os.path.join(target, "arrow-2.svg")), clean)
        self.assertFalse(self.exists("dialog[open]"))

        target = folder("png")
        self.export("导出", "png", target, size=128)
        self.wait_status("已导出 4 个 PNG 素材")
        png = read(os.path.join(target, "2fa.png"), "rb")
        self.assertEqual(png[:8], b"\x89PNG\r\n\x1a\n")
        self.assertEqual(struct.unpack(">II", png[16:24]), (128, 128))

        target = folder("tsx")
        self.export("导出", "tsx", target)
        self.wait_status("已导出 4 个 TSX 素材")
        self.assertEqual(sorted(os.listdir(target)), ["2fa.tsx", "Arrow.tsx", "arrow-2.tsx", "asset.tsx"])
        self.assertEqual(read(os.path.join(target, "arrow-2.tsx")),
                         'import type { SVGProps } from "react";\n\n'
                         "export function Arrow2(props: SVGProps<SVGSVGElement>) {\n  return (\n"
                         f'    <svg {{...props}} xmlns="{SVG_NS}" viewBox="0 0 24 24"><path d="M4 4h16v16H4z"/></svg>\n'
                         "  );\n}\n")
        self.assertIn("export function Icon2fa(", read(os.path.join(target, "2fa.tsx")))

        target = folder("vue")
        self.export("导出", "vue", target)
        self.wait_status("已导出 4 个 VUE 素材")
        self.assertEqual(read(os.path.join(target, "arrow-2.vue")), f"<template>\n  {clean}\n</template>\n")

        target = folder("sprite")
        self.export("导出", "sprite", target)
        self.wait_status("已合并导出 sprite.svg（共 4 项）")
        self.assertEqual(os.listdir(target), ["sprite.svg"])
        self.assertEqual(read(os.path.join(target, "sprite.svg")),
                         f'<svg xmlns="{SVG_NS}" style="display:none">\n'
                         f'  <symbol id="icon-arrow" viewBox="0 0 24 24">\n    {ARROW}\n  </symbol>\n'
                         '  <symbol id="icon-arrow-2" viewBox="0 0 24 24">\n    <path d="M4 4h16v16H4z"/>\n  </symbol>\n'
                         '  <symbol id="icon-icon" viewBox="0 0 24 24">\n    <circle cx="12" cy="12" r="8" fill="#287755"/>\n  </symbol>\n'
                         '  <symbol id="icon-2fa" viewBox="0 0 24 24">\n    <rect x="4" y="4" width="16" height="16" rx="3"/>\n  </symbol>\n'
                         "</svg>\n")

        target = folder("bundle")
        self.export("导出", "react-bundle", target)
        self.wait_status("已合并导出 icons.tsx（共 4 个组件）")
        bundle = read(os.path.join(target, "icons.tsx"))
        self.assertTrue(bundle.startswith('import type { SVGProps } from "react";\n\nexport function IconArrow('), bundle)
        self.assertEqual([line.split("(")[0] for line in bundle.splitlines() if line.startswith("export function")],
                         ["export function IconArrow", "export function IconArrow2", "export function IconCustom",
                          "export function Icon2fa"])
        self.assertTrue(bundle.endswith("</svg>\n  );\n}\n"), bundle[-40:])

        usage = self.wd.invoke("library_usage")["ok"]
        self.assertEqual({prefix: usage[prefix]["exports"] for prefix in ("tabler", "lucide")}, {"tabler": 6, "lucide": 6})
        self.screenshot("zh-project-exported")

    def test_4_cancel_and_failure_keep_the_dialog(self):
        self.seed("取消", EXPORTED)
        self.open_projects()
        self.open_project("取消")
        before = set(os.listdir(self.out))
        self.export("取消", "svg", None)
        self.wait_js("return !document.querySelector('dialog[open] button.primary-button')?.disabled")
        self.assertEqual(self.dialog_title(), "批量导出「取消」（4 项）")
        self.assertEqual(set(os.listdir(self.out)), before)
        self.assertEqual(self.status(), "")
        self.screenshot("zh-project-export-dialog")

        # The second file's name is a link planted in the folder, which a
        # write never follows: the export stops there.
        target = os.path.join(self.out, "blocked")
        os.makedirs(target)
        outside = os.path.join(self.out, "outside.txt")
        with open(outside, "w") as f:
            f.write("untouched")
        os.symlink(outside, os.path.join(target, "arrow-2.svg"))
        self.pick_folder("导出「取消」素材", target, lambda: self.click_button("选择文件夹并导出", self.in_dialog()))
        self.wait_js("return document.querySelector('.project-status')?.textContent.includes('arrow-2.svg')",
                     message=f"no failure status (status: {self.status()!r})")
        self.assertEqual(sorted(os.listdir(target)), ["Arrow.svg", "arrow-2.svg"])
        with open(outside) as f:
            self.assertEqual(f.read(), "untouched")
        self.assertTrue(self.exists("dialog[open]"))
        self.assertEqual(self.text_of("dialog[open] .form-error"), self.status())
        self.screenshot("zh-project-export-failed")
        self.click_label("关闭弹窗")
        self.wait_js("return !document.querySelector('dialog[open]')")

    def test_5_png_export_keeps_the_drawing_aspect(self):
        # A wide and a tall drawing each fill their square PNG along their
        # long side only, centred, the rest transparent.
        wide = asset("illustration:pack/wide", "wide", "illustration", '<rect width="200" height="100" fill="#ff0000"/>')
        wide["svg"] = svg('<rect width="200" height="100" fill="#ff0000"/>', "0 0 200 100")
        tall = asset("illustration:pack/tall", "tall", "illustration", "")
        tall["svg"] = svg('<rect width="50" height="100" fill="#0000ff"/>', "0 0 50 100")
        self.seed("比例", [wide, tall])
        self.open_projects()
        self.open_project("比例")
        self.export("比例", "png", self.out, size=64)
        self.wait_status("已导出 2 个 PNG 素材")

        def alpha(name, points):
            with open(os.path.join(self.out, name), "rb") as f:
                data = base64.b64encode(f.read()).decode()
            return self.wd.execute_async(
                "const [data, points, done] = arguments; const image = new Image();"
                "image.onload = () => { const c = document.createElement('canvas'); c.width = image.width;"
                "  c.height = image.height; const g = c.getContext('2d'); g.drawImage(image, 0, 0);"
                "  const d = g.getImageData(0, 0, c.width, c.height).data;"
                "  done([c.width, c.height, points.map(([x, y]) => d[(y * c.width + x) * 4 + 3])]); };"
                "image.src = 'data:image/png;base64,' + data;", data, points)

        # Wide 2:1: rows 16 to 47 drawn; tall 1:2: columns 16 to 47 drawn.
        self.assertEqual(alpha("wide.png", [[32, 4], [32, 32], [32, 60], [2, 32]]), [64, 64, [0, 255, 0, 255]])
        self.assertEqual(alpha("tall.png", [[4, 32], [32, 32], [60, 32], [32, 2]]), [64, 64, [0, 255, 0, 255]])


class EnglishProjects(ProjectsPage):
    language = "en"

    def test_projects_in_english(self):
        self.open_projects("Projects")
        self.wait_text(".projects-main .empty-state h2", "No projects yet")
        self.assertEqual(self.js("return [...document.querySelectorAll('.collection-tab')].map((b) => b.textContent)"),
                         ["Starred", "Projects"])
        self.screenshot("en-projects-empty")
        self.click_button("New Project")
        self.type_into("input[aria-label='New project name']", "Website")
        self.screenshot("en-projects-create")
        self.click_button("Create")
        self.wait_js("return document.querySelector('.project-page h1')?.textContent === 'Website'")
        self.wait_text(".projects-main .empty-state h2", "No assets in this project")
        self.screenshot("en-project-page-empty")

        self.click_button("Browse Icons")
        self.select_card(0)
        self.wait_js("return !!document.querySelector('[aria-label=当前项目]')")
        self.assertEqual(self.text_of("[aria-label=当前项目] .project-browse-name"), "Website")
        self.click_button("Add to Project", "//aside[contains(@class,'detail-panel')]//")
        self.wait_js("return document.querySelector('dialog[open] input:checked') !== null")
        self.screenshot("en-add-to-project")
        self.click_button("加入此项目", self.in_dialog())
        self.wait_toast("已加入「Website」")
        self.click_button("查看项目")
        self.wait_text(".project-count", "1 项素材")
        self.wait_js("return [...document.querySelectorAll('.asset-card img')].every((i) => i.complete && i.naturalWidth > 0)")
        self.screenshot("en-project-page")
        self.click_button("Batch Export")
        self.wait_js("return !!document.querySelector('dialog[open]')")
        self.screenshot("en-project-export-dialog")
        self.click_label("关闭弹窗")
        self.click_label("返回项目列表")
        self.wait_js("return document.querySelectorAll('.project-open').length === 1")
        self.screenshot("en-projects-filled")
        self.click_label("重命名项目 Website")
        self.type_into("dialog[open] input", "Website 2026")
        self.screenshot("en-projects-rename")
        self.click_button("保存", self.in_dialog())
        self.wait_toast("已重命名为「Website 2026」")
        self.wait_js("return !document.querySelector('dialog[open]')")
        self.click_label("删除项目 Website 2026")
        self.wait_text("dialog[open] h2", "删除「Website 2026」？")
        self.screenshot("en-projects-delete")
        self.click_button("删除项目", self.in_dialog())
        self.wait_toast("项目已删除")
        self.wait_text(".projects-main .empty-state h2", "No projects yet")


if __name__ == "__main__":
    unittest.main()
