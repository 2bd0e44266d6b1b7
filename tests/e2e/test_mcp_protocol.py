"""Byte-exact replies of `vellox --mcp` to request lines, and how the
server ends: at end of input, at a line that is not UTF-8, with its standard
streams closed."""
import json
import os
import sqlite3
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from mcp_support import VELLOX, Folder, dbtool, run_server, server_env  # noqa: E402

INITIALIZE = ('{"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{}},'
              '"protocolVersion":"2024-11-05","serverInfo":{"name":"kemrit-mcp","version":"0.2.4"}}}')


def not_found(id_text, method):
    return ('{"error":{"code":-32601,"message":"Method not found: ' + method + '"},"id":'
            + id_text + ',"jsonrpc":"2.0"}')


def tool_ok(id_text, text):
    return ('{"id":' + id_text + ',"jsonrpc":"2.0","result":{"content":[{"text":'
            + json.dumps(text, ensure_ascii=False) + ',"type":"text"}]}}')


def tool_error(id_text, text):
    return ('{"id":' + id_text + ',"jsonrpc":"2.0","result":{"content":[{"text":'
            + json.dumps(text, ensure_ascii=False) + ',"type":"text"}],"isError":true}}')


def call(id_text, name, arguments=None):
    params = {"name": name}
    if arguments is not None:
        params["arguments"] = arguments
    return ('{"jsonrpc":"2.0","id":' + id_text + ',"method":"tools/call","params":'
            + json.dumps(params, ensure_ascii=False) + '}')


# A small icon set: one 16×16 icon, the others at the set's 24×24; by their
# names two are "line", one "fill" and the rest "other"; sixty "zorb" icons
# that no word table knows, so that they are ordered by length and name.
DEMO_SET = {
    "prefix": "demo",
    "info": {"name": "Demo Icons", "license": {"title": "MIT", "url": "https://example.com/LICENSE"}},
    "width": 24, "height": 24,
    "icons": {
        "arrow-left": {"body": "<path d=\"M10 4L4 8l6 4\"/>", "width": 16, "height": 16},
        "arrow-left-line": {"body": "<path d=\"M20 12H4\"/>"},
        "home-line": {"body": "<path d=\"M3 10l9-7 9 7v10H3z\"/>"},
        "home-fill": {"body": "<path fill=\"currentColor\" d=\"M3 10l9-7 9 7v10H3z\"/>"},
        **{f"zorb-{i}": {"body": f'<circle r="{i}"/>'} for i in range(1, 61)},
    },
}
ZORBS = sorted((f"zorb-{i}" for i in range(1, 61)), key=lambda name: (len(name), name))

LIBRARIES_TEXT = """[
  {
    "count": 64,
    "fillCount": 1,
    "license": "MIT",
    "lineCount": 2,
    "name": "Demo Icons",
    "prefix": "demo",
    "url": "https://example.com/LICENSE"
  }
]"""

ASSETS_TEXT = """[
  {
    "key": "illustration:pack/b",
    "kind": "illustration",
    "license": "CC0",
    "source": "内置插画",
    "svg": "<svg viewBox=\\"0 0 2 2\\"/>",
    "title": "插画 B"
  },
  {
    "key": "icon:lucide/a",
    "kind": "icon",
    "license": "ISC",
    "source": "Lucide",
    "svg": "<svg/>",
    "title": "A"
  }
]"""

# (what, request lines, expected reply lines). Lines are sent with "\n".
CASES = [
    ("initialize", ['{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}}'],
     [INITIALIZE]),
    ("ping without id", ['{"jsonrpc":"2.0","method":"ping"}'], ['{"id":null,"jsonrpc":"2.0","result":{}}']),
    ("ping with a string id", ['{"method":"ping","id":"a/é"}'], ['{"id":"a/é","jsonrpc":"2.0","result":{}}']),
    ("id copied, keys in byte order", ['{"id":{"b":[1,{"z":0,"Z":1}],"a":-2.5},"method":"ping"}'],
     ['{"id":{"a":-2.5,"b":[1,{"Z":1,"z":0}]},"jsonrpc":"2.0","result":{}}']),
    ("id null", ['{"id":null,"method":"resources/list"}'], [not_found("null", "resources/list")]),
    ("other method without id", ['{"method":"resources/list"}'], []),
    ("capitalised method", ['{"id":7,"method":"Initialize"}'], [not_found("7", "Initialize")]),
    ("missing method", ['{"id":8}'], [not_found("8", "")]),
    ("method not a string", ['{"id":9,"method":["ping"]}'], [not_found("9", "")]),
    ("jsonrpc not checked", ['{"jsonrpc":"1.0","id":10,"method":"ping"}'], ['{"id":10,"jsonrpc":"2.0","result":{}}']),
    ("notifications/initialized", ['{"jsonrpc":"2.0","method":"notifications/initialized"}',
                                   '{"jsonrpc":"2.0","id":11,"method":"notifications/initialized"}'], []),
    ("blank and CR-only lines", ["", "  \r", "\r", "\t \u3000"], []),
    ("CRLF and Unicode blanks around a request", ['\u3000 {"id":12,"method":"ping"} \u00a0\r'],
     ['{"id":12,"jsonrpc":"2.0","result":{}}']),
    ("JSON array (batch)", ['[{"jsonrpc":"2.0","id":1,"method":"ping"}]'], []),
    ("other JSON values", ['"ping"', "42", "null"], []),
    ("not JSON", ['{"id":13,"method":"ping"', "hello", '{"id":13,"method":"ping"}}'], []),
    ("byte-order mark", ['\ufeff{"id":14,"method":"ping"}'], []),
    ("tools/list", ['{"id":15,"method":"tools/list"}'], None),  # checked in test_tools_list
    ("tools/call with params a string", ['{"id":16,"method":"tools/call","params":"list_projects"}'],
     [tool_error("16", "未知工具: ")]),
    ("tools/call without params", ['{"id":17,"method":"tools/call"}'], [tool_error("17", "未知工具: ")]),
    ("unknown tool", [call("18", "delete_icons")], [tool_error("18", "未知工具: delete_icons")]),
    ("tools/call without id", ['{"method":"tools/call","params":{"name":"nope"}}'],
     [tool_error("null", "未知工具: nope")]),
    ("list_projects", [call("19", "list_projects", {})],
     [tool_ok("19", '[\n  {\n    "id": 2,\n    "name": "Alpha"\n  },\n  {\n    "id": 1,\n    "name": "设计稿"\n  }\n]')]),
    ("project assets, newest first", [call("20", "get_project_assets", {"project_id": 1})],
     [tool_ok("20", ASSETS_TEXT)]),
    ("project_id 3.0", [call("21", "get_project_assets", {"project_id": 3.0})],
     [tool_error("21", "缺少 project_id")]),
    ("project_id \"3\"", [call("22", "get_project_assets", {"project_id": "3"})],
     [tool_error("22", "缺少 project_id")]),
    ("project_id missing", [call("23", "get_project_assets")], [tool_error("23", "缺少 project_id")]),
    ("project_id -1", [call("24", "get_project_assets", {"project_id": -1})], [tool_ok("24", "[]")]),
    ("empty project", [call("25", "get_project_assets", {"project_id": 2})], [tool_ok("25", "[]")]),
    ("list_libraries", [call("26", "list_libraries", {"ignored": True})], [tool_ok("26", LIBRARIES_TEXT)]),
    ("replies in request order", ['{"id":1,"method":"ping"}', "x", '{"id":2,"method":"ping"}'],
     ['{"id":1,"jsonrpc":"2.0","result":{}}', '{"id":2,"jsonrpc":"2.0","result":{}}']),
]

# (what, search_icons arguments, expected icon names or an error text, total)
SEARCH_CASES = [
    ("16×16 icon first for its exact name", {"query": "arrow left"}, ["arrow-left", "arrow-left-line"], 2),
    ("a set and a style", {"query": "home", "library": "demo", "style": "fill"}, ["home-fill"], 1),
    ("limit 0", {"query": "zorb", "limit": 0}, ZORBS[:1], 60),
    ("limit 51", {"query": "zorb", "limit": 51}, ZORBS[:50], 60),
    ("limit 1000", {"query": "zorb", "limit": 1000}, ZORBS[:50], 60),
    ("limit -5", {"query": "zorb", "limit": -5}, ZORBS[:12], 60),
    ("limit 5.5", {"query": "zorb", "limit": 5.5}, ZORBS[:12], 60),
    ("limit \"5\"", {"query": "zorb", "limit": "5"}, ZORBS[:12], 60),
    ("limit 5", {"query": "zorb", "limit": 5}, ZORBS[:5], 60),
    ("no query lists every icon by name", {"limit": 3}, ["arrow-left", "arrow-left-line", "home-fill"], 64),
    ("an empty library restricts to nothing", {"query": "home", "library": ""}, [], 0),
    ("an invalid style", {"query": "home", "style": "other"}, "Invalid icon style", None),
    ("a capitalised style", {"query": "home", "style": "Fill"}, "Invalid icon style", None),
    ("nothing to search for, whatever the style", {"query": "!!!", "style": "other"}, [], 0),
]


def feed(lines):
    return "".join(line + "\n" for line in lines).encode()


class McpProtocol(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = Folder()
        out, err, status = run_server(b"", cls.folder.db)  # the server creates the schema
        assert status == 0 and out == b"" and err == b"", (out, err, status)
        fixture = os.path.join(cls.folder.path, "demo.json")
        with open(fixture, "w") as f:
            json.dump(DEMO_SET, f)
        dbtool(cls.folder.db, "install", fixture)
        with sqlite3.connect(cls.folder.db) as db:
            db.executescript("""
                INSERT INTO projects(id,name) VALUES(1,'设计稿'),(2,'Alpha');
                INSERT INTO project_assets VALUES(1,'icon:lucide/a','A','icon','<svg/>','ISC','Lucide');
                INSERT INTO project_assets VALUES(1,'illustration:pack/b','插画 B','illustration',
                                                  '<svg viewBox="0 0 2 2"/>','CC0','内置插画');
            """)
        db.close()

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_reply_lines(self):
        for what, lines, expected in CASES:
            if expected is None:
                continue
            with self.subTest(what):
                out, err, status = run_server(feed(lines), self.folder.db)
                self.assertEqual(out.decode(), "".join(e + "\n" for e in expected))
                self.assertEqual((err, status), (b"", 0))

    def test_search_replies(self):
        with sqlite3.connect(self.folder.db) as db:
            rows = {row[2]: row for row in db.execute(
                "SELECT i.id,i.library,i.name,i.body,i.width,i.height,i.style,l.name "
                "FROM icons i JOIN libraries l ON l.prefix=i.library")}
        db.close()

        def item(name):
            id_, library, name, body, width, height, style, library_name = rows[name]
            svg = (f'<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 {width} {height}" '
                   f'width="24" height="24" fill="currentColor">{body}</svg>')
            return {"id": id_, "library": library, "libraryName": library_name, "name": name,
                    "style": style, "svg": svg}

        self.assertEqual(item("arrow-left")["svg"],
                         '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 16 16" width="24" height="24" '
                         'fill="currentColor"><path d="M10 4L4 8l6 4"/></svg>')
        for n, (what, arguments, expected, total) in enumerate(SEARCH_CASES):
            with self.subTest(what):
                if isinstance(expected, str):
                    line = tool_error(str(n), expected)
                else:
                    text = json.dumps({"items": [item(name) for name in expected], "total": total},
                                      indent=2, ensure_ascii=False, sort_keys=True)
                    line = tool_ok(str(n), text)
                out, err, status = run_server(feed([call(str(n), "search_icons", arguments)]), self.folder.db)
                self.assertEqual(out.decode(), line + "\n")
                self.assertEqual((err, status), (b"", 0))

    def test_tools_list(self):
        out, _, _ = run_server(feed(['{"id":15,"method":"tools/list"}']), self.folder.db)
        self.assertTrue(out.endswith(b"}\n") and out.count(b"\n") == 1, out)
        reply = json.loads(out)
        self.assertEqual(out.decode(), json.dumps(reply, ensure_ascii=False, separators=(",", ":"),
                                                  sort_keys=True) + "\n")
        tools = reply["result"]["tools"]
        self.assertEqual([t["name"] for t in tools],
                         ["search_icons", "list_libraries", "list_projects", "get_project_assets"])
        search = tools[0]
        self.assertEqual(search["description"],
                         "在本地Kemrit SQLite 图标库中搜索图标（支持中文、拼音、英文），返回匹配的图标列表与完整 SVG 代码。")
        self.assertEqual(search["inputSchema"], {
            "type": "object",
            "properties": {
                "query": {"type": "string", "description": "搜索关键词，支持中文（如 首页、扇形图、左箭头）、拼音或英文"},
                "library": {"type": "string", "description": "可选，限定图标库前缀，如 lucide、mingcute、tabler"},
                "style": {"type": "string", "enum": ["all", "line", "fill"], "description": "可选，图标样式筛选"},
                "limit": {"type": "integer", "description": "返回数量（1-50，默认 12）"},
            },
            "required": ["query"],
        })
        self.assertEqual(tools[1], {"name": "list_libraries", "description": "列出本地Kemrit已安装的所有图标库及其图标数量。",
                                    "inputSchema": {"type": "object", "properties": {}}})
        self.assertEqual(tools[2], {"name": "list_projects", "description": "列出本地Kemrit中的项目素材夹列表。",
                                    "inputSchema": {"type": "object", "properties": {}}})
        self.assertEqual(tools[3], {"name": "get_project_assets", "description": "获取指定项目素材夹内的全部图标与插画 SVG。",
                                    "inputSchema": {"type": "object",
                                                    "properties": {"project_id": {"type": "integer", "description": "项目 ID"}},
                                                    "required": ["project_id"]}})

    def test_last_line_without_line_feed_is_answered(self):
        out, err, status = run_server(b'{"id":1,"method":"ping"}\n{"id":2,"method":"ping"}', self.folder.db)
        self.assertEqual(out, b'{"id":1,"jsonrpc":"2.0","result":{}}\n{"id":2,"jsonrpc":"2.0","result":{}}\n')
        self.assertEqual((err, status), (b"", 0))

    def test_line_that_is_not_utf8_ends_the_server_quietly(self):
        for bad in [b"\xff", b'{"id":2,"method":"p\xc3ing"}', b"  \xed\xa0\x80  ", b'{"id":2,"method":"ping"}\xc0\xaf']:
            with self.subTest(bad):
                stdin = b'{"id":1,"method":"ping"}\n' + bad + b'\n{"id":3,"method":"ping"}\n'
                out, err, status = run_server(stdin, self.folder.db)
                self.assertEqual(out, b'{"id":1,"jsonrpc":"2.0","result":{}}\n')
                self.assertEqual((err, status), (b"", 0))

    def test_standard_input_closed_at_once(self):
        for what, popen in [("at end of input", {"stdin": subprocess.DEVNULL}),
                            ("no descriptor at all", {"stdin": subprocess.DEVNULL,
                                                      "preexec_fn": lambda: os.close(0)})]:
            with self.subTest(what):
                proc = subprocess.run([VELLOX, "--mcp"], capture_output=True, timeout=30,
                                      env=server_env(self.folder.db), **popen)
                self.assertEqual((proc.stdout, proc.stderr, proc.returncode), (b"", b"", 0))
        self.assert_database_intact()

    def test_replies_never_reach_the_database_when_standard_output_is_closed(self):
        requests = feed(['{"id":1,"method":"tools/list"}', call("2", "list_projects", {})] * 50)
        proc = subprocess.run([VELLOX, "--mcp"], input=requests, stderr=subprocess.PIPE, timeout=30,
                              env=server_env(self.folder.db), preexec_fn=lambda: os.close(1))
        self.assertEqual((proc.stderr, proc.returncode), (b"", 0))
        self.assert_database_intact()

    def test_write_failures_are_ignored(self):
        # The reader of standard output goes away: writes fail, the server reads on
        # and ends normally at the end of its input.
        read_end, write_end = os.pipe()
        os.close(read_end)
        try:
            proc = subprocess.run([VELLOX, "--mcp"], input=feed(['{"id":1,"method":"ping"}'] * 1000),
                                  stdout=write_end, stderr=subprocess.PIPE, timeout=30,
                                  env=server_env(self.folder.db))
        finally:
            os.close(write_end)
        self.assertEqual((proc.stderr, proc.returncode), (b"", 0))

    def test_any_argument_exactly_mcp_selects_the_server(self):
        ping = feed(['{"id":1,"method":"ping"}'])
        for args in [["--mcp"], ["x", "--mcp", "--other"], ["--mcp", "--MCP"]]:
            with self.subTest(args):
                proc = subprocess.run([VELLOX, *args], input=ping, capture_output=True, timeout=30,
                                      env=server_env(self.folder.db))
                self.assertEqual((proc.stdout, proc.returncode), (b'{"id":1,"jsonrpc":"2.0","result":{}}\n', 0))
        # The program's own name counts as an argument too.
        proc = subprocess.run(["--mcp"], executable=VELLOX, input=ping, capture_output=True, timeout=30,
                              env=server_env(self.folder.db))
        self.assertEqual((proc.stdout, proc.returncode), (b'{"id":1,"jsonrpc":"2.0","result":{}}\n', 0))

    def test_other_arguments_do_not_start_the_server(self):
        for args in [[], ["--mcp=1"], ["--MCP"], ["-mcp"], ["--mcpx"], ["mcp"]]:
            with self.subTest(args):
                proc = subprocess.run([VELLOX, *args], input=feed(['{"id":1,"method":"ping"}']),
                                      capture_output=True, timeout=30, env=server_env(self.folder.db),
                                      **({"executable": VELLOX} if not args else {}))
                self.assertEqual(proc.stdout, b"")
                self.assertNotEqual(proc.returncode, 0)

    def test_database_path_from_home(self):
        home = Folder()
        try:
            data = os.path.join(home.path, "Library", "Application Support", "dev.vellox.desktop")
            # The server creates no folder: without it every tool call fails.
            out, _, status = run_server(feed([call("1", "list_projects", {})]), None,
                                        env=server_env(None, HOME=home.path))
            reply = json.loads(out)
            self.assertTrue(reply["result"]["isError"], reply)
            self.assertFalse(os.path.exists(data))
            os.makedirs(data)
            out, _, status = run_server(feed([call("1", "list_projects", {})]), None,
                                        env=server_env(None, HOME=home.path))
            self.assertEqual(out.decode(), tool_ok("1", "[]") + "\n")
            self.assertTrue(os.path.exists(os.path.join(data, "icons.sqlite")))
        finally:
            home.cleanup()

    def test_unusable_database_fails_each_tool_call_only(self):
        folder = Folder()
        try:
            with open(folder.db, "wb") as f:
                f.write(b"this is not a database, just some text that fills the header" * 20)
            out, err, status = run_server(feed(['{"id":1,"method":"ping"}', call("2", "list_projects", {}),
                                                '{"id":3,"method":"ping"}']), folder.db)
            self.assertEqual(out.decode(), '{"id":1,"jsonrpc":"2.0","result":{}}\n'
                             + tool_error("2", "file is not a database") + "\n"
                             + '{"id":3,"jsonrpc":"2.0","result":{}}\n')
            self.assertEqual((err, status), (b"", 0))
        finally:
            folder.cleanup()

    def assert_database_intact(self):
        with sqlite3.connect(self.folder.db) as db:
            self.assertEqual(db.execute("PRAGMA integrity_check").fetchone()[0], "ok")
            self.assertEqual(db.execute("SELECT count(*) FROM project_assets").fetchone()[0], 2)
        db.close()


if __name__ == "__main__":
    unittest.main()
