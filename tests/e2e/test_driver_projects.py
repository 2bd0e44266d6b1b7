"""The project commands through the headless driver, as the page calls them:
the answers' exact text and key order, the Asset reader's messages, the
jobs' rules, and a project made here as an MCP client sees it."""
import json
import os
import subprocess
import tempfile
import unittest

from driver import Session, isolated_env
from mcp_support import VELLOX, server_env

SVG = '<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0"/></svg>'
ASSET_LIMITS = "素材信息无效或 SVG 超过 5 MB"
NAME_LENGTH = "项目名称需为 1–60 个字符"


def asset(key, title="T", kind="icon", svg=SVG, license="MIT", source="s"):
    return {"key": key, "title": title, "kind": kind, "svg": svg, "license": license, "source": source}


class ProjectCommands(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="kemrit-projects-")
        self.db = os.path.join(self.dir.name, "icons.sqlite")
        self.s = Session(self.db, env=isolated_env(self.dir.name, self.dir.name))
        self.addCleanup(self.s.close)

    def tearDown(self):
        self.dir.cleanup()

    def raw(self, cmd, args):
        """The answer line as the driver printed it, without the id."""
        sent = self.s.send(cmd, args)
        line = self.s.answer_line()
        prefix = '{"id":%d,' % sent
        self.assertTrue(line.startswith(prefix), line)
        return "{" + line[len(prefix):]

    def call(self, cmd, args):
        return self.s.call(cmd, args)

    def test_projects_in_byte_order_and_one_id_per_trimmed_name(self):
        for name, expected in [("  Zeta  ", 1), ("Zeta", 1), ("\u3000Zeta\t", 1), ("alpha", 2), ("中文项目", 3),
                               ("B", 4), ("汉" * 60, 5)]:
            self.assertEqual(self.call("project_create", {"name": name}), ("ok", expected), name)
        for name in ["", "   ", "x" * 61, "汉" * 61]:
            self.assertEqual(self.call("project_create", {"name": name}), ("err", NAME_LENGTH), name)
        self.assertEqual(self.call("project_rename", {"project": 2, "name": " Zeta "}), ("err", "已存在同名项目"))
        self.assertEqual(self.call("project_rename", {"project": 2, "name": ""}), ("err", NAME_LENGTH))
        self.assertEqual(self.call("project_rename", {"project": 2, "name": "Alpha"}), ("ok", None))
        self.assertEqual(self.call("project_rename", {"project": 99, "name": "Nobody"}), ("ok", None))
        self.assertEqual(self.call("project_delete", {"project": 5}), ("ok", None))
        self.assertEqual(self.raw("project_list", {}),
                         '{"ok":[{"id":2,"name":"Alpha"},{"id":4,"name":"B"},{"id":1,"name":"Zeta"},'
                         '{"id":3,"name":"中文项目"}]}')

    def test_assets_in_field_order_newest_first_and_replaced_in_place(self):
        self.assertEqual(self.call("project_create", {"name": "Site"}), ("ok", 1))
        self.assertEqual(self.call("project_add", {"project": 1, "asset": asset("a", kind="illustration")}),
                         ("ok", None))
        # The array form: the six fields in declared order.
        self.assertEqual(self.call("project_add", {"project": 1, "asset": ["b", "B \"2\"\n", "icon", SVG, "", "x/y"]}),
                         ("ok", None))
        self.assertEqual(self.call("project_add", {"project": 1, "asset": asset("a", title="new", kind="icon",
                                                                                svg="<svg/>", license="ISC")}),
                         ("ok", None))
        self.assertEqual(self.raw("project_assets", {"project": 1}),
                         '{"ok":[{"key":"b","title":"B \\"2\\"\\n","kind":"icon","svg":' + json.dumps(SVG) +
                         ',"license":"","source":"x/y"},{"key":"a","title":"new","kind":"illustration",'
                         '"svg":"<svg/>","license":"ISC","source":"s"}]}')
        self.assertEqual(self.call("project_remove", {"project": 1, "key": "a"}), ("ok", None))
        self.assertEqual(self.call("project_remove", {"project": 1, "key": "none"}), ("ok", None))
        self.assertEqual([a["key"] for a in self.call("project_assets", {"project": 1})[1]], ["b"])
        self.assertEqual(self.call("project_delete", {"project": 1}), ("ok", None))
        self.assertEqual(self.raw("project_assets", {"project": 1}), '{"ok":[]}')
        self.assertEqual(self.raw("project_list", {}), '{"ok":[]}')

    def test_the_asset_reader_and_the_jobs_limits(self):
        self.assertEqual(self.call("project_create", {"name": "Site"}), ("ok", 1))
        invalid = "invalid args `{}` for command `project_add`: {}"
        without_source = asset("k")
        del without_source["source"]
        exact = "<svg>" + " " * (5 * 1024 * 1024 - 11) + "</svg>"
        cases = [
            ({"project": 1, "asset": without_source}, invalid.format("asset", "missing field `source`")),
            ({"project": 1, "asset": {"key": "k"}}, invalid.format("asset", "missing field `title`")),
            ({"project": 1, "asset": ["k", "t", "icon", SVG, "MIT"]},
             invalid.format("asset", "invalid length 5, expected struct Asset with 6 elements")),
            ({"project": 1, "asset": ["k", "t", "icon", SVG, "MIT", "s", "extra"]},
             invalid.format("asset", "invalid length 7, expected fewer elements in array")),
            ({"project": 1, "asset": None}, invalid.format("asset", "invalid type: null, expected struct Asset")),
            ({"project": 1, "asset": dict(asset("k"), source=1)},
             invalid.format("asset", "invalid type: integer `1`, expected a string")),
            ({"project": 1}, invalid.format("asset", "command project_add missing required key asset")),
            ({"project": "1", "asset": None}, invalid.format("project", 'invalid type: string "1", expected i64')),
            ({"project": 1, "asset": asset("k", kind="Icon")}, ASSET_LIMITS),
            ({"project": 1, "asset": asset("k" * 301)}, ASSET_LIMITS),
            ({"project": 1, "asset": asset("k", title="t" * 1001)}, ASSET_LIMITS),
            ({"project": 1, "asset": asset("k", svg=exact + " ")}, ASSET_LIMITS),
            ({"project": 1, "asset": asset("k", svg="<div/>")}, "无效的 SVG"),
            ({"project": 1, "asset": asset("k", svg="not xml")}, "无效的 SVG"),
            ({"project": 1, "asset": asset("k", svg='<!DOCTYPE svg><svg/>')}, "无效的 SVG"),
            ({"project": 7, "asset": asset("k")}, "FOREIGN KEY constraint failed"),
            ({"project": 1, "asset": asset("k" * 300, title="t" * 1000, svg=exact, license=None)},
             invalid.format("asset", "invalid type: null, expected a string")),
        ]
        for args, text in cases:
            self.assertEqual(self.call("project_add", args), ("err", text), str(args)[:200])
        self.assertEqual(self.call("project_assets", {"project": 1}), ("ok", []))
        # Extra keys are ignored; the largest asset passes.
        self.assertEqual(self.call("project_add", {"project": 1, "asset": dict(asset("k" * 300, title="t" * 1000,
                                                                                     svg=exact), width=3)}),
                         ("ok", None))
        self.assertEqual([len(a["svg"]) for a in self.call("project_assets", {"project": 1})[1]], [5 * 1024 * 1024])

    def test_a_project_made_here_is_listed_by_the_mcp_server(self):
        self.assertEqual(self.call("project_create", {"name": "设计稿"}), ("ok", 1))
        self.assertEqual(self.call("project_add", {"project": 1, "asset": asset("icon:x/y")}), ("ok", None))
        requests = [{"jsonrpc": "2.0", "id": 1, "method": "tools/call", "params": {"name": "list_projects"}},
                    {"jsonrpc": "2.0", "id": 2, "method": "tools/call",
                     "params": {"name": "get_project_assets", "arguments": {"project_id": 1}}}]
        done = subprocess.run([VELLOX, "--mcp"], input="".join(json.dumps(r) + "\n" for r in requests),
                              capture_output=True, text=True, timeout=60, env=server_env(self.db))
        replies = [json.loads(line) for line in done.stdout.splitlines()]
        self.assertEqual(json.loads(replies[0]["result"]["content"][0]["text"]), [{"id": 1, "name": "设计稿"}])
        self.assertEqual([a["key"] for a in json.loads(replies[1]["result"]["content"][0]["text"])], ["icon:x/y"])


if __name__ == "__main__":
    unittest.main()
