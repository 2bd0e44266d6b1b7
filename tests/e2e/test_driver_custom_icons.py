"""Custom icon sets and the SVG scan through the headless driver: the set's
prefix and name, each icon's row (name, size, body, style), the import's
limits and SVG texts, a re-import, and the scan over fixture folders
(limits, links, FIFOs, large and unreadable files)."""
import json
import os
import shutil
import sqlite3
import subprocess
import tempfile
import unittest

from driver import drive, isolated_env

PATH_ICON = '<svg viewBox="0 0 24 24"><path d="M0 0h24"/></svg>'


def fnv_prefix(name):
    h = 0x84222325
    for byte in name.encode():
        h = ((h ^ byte) * 435) % 2**32
    return f"custom-{h:08x}"


class CustomIcons(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.db = os.path.join(self.dir.name, "icons.sqlite")
        self.env = None

    def tearDown(self):
        self.dir.cleanup()

    def answer(self, cmd, args, env=None):
        answers = drive(self.db, [{"id": 1, "cmd": cmd, "args": args}], env or self.env, timeout=120)
        self.assertEqual(len(answers), 1)
        return answers[0]

    def ok(self, cmd, args, env=None):
        line, answer = self.answer(cmd, args, env)
        self.assertIn("ok", answer, f"{cmd}: {line[:300]}")
        return answer["ok"]

    def err(self, cmd, args):
        line, answer = self.answer(cmd, args)
        self.assertIn("err", answer, f"{cmd}: {line[:300]}")
        return answer["err"]

    def rows(self, prefix):
        with sqlite3.connect(self.db) as conn:
            return {name: (body, w, h, style) for name, body, w, h, style in conn.execute(
                "SELECT name,body,width,height,style FROM icons WHERE library=?", (prefix,))}

    def sql(self, text, *params):
        with sqlite3.connect(self.db) as conn:
            return conn.execute(text, params).fetchall()

    def test_prefix_and_set_name(self):
        cases = [
            ("My Icons!", "custom-my-icons"),
            ("  My   Icons  ", "custom-my-icons"),
            ("İcons", "custom-i-cons"),
            ("Ｋ图标-- 2", "custom-2"),
            ("\u212aelvin", "custom-kelvin"),
            ("我的图标", "custom-514d7434"),
            (" 图 标 ", fnv_prefix("图 标")),
            ("x" * 60, "custom-" + "x" * 48),
            ("a" * 47 + " bc", "custom-" + "a" * 47 + "-"),
            ("五" * 60, fnv_prefix("五" * 60)),
        ]
        for name, prefix in cases:
            with self.subTest(name=name):
                answer = self.ok("import_custom_icons", {"libraryName": name, "items": [{"name": "i", "svg": PATH_ICON}]})
                self.assertEqual(answer, {"count": 1, "name": name.strip(), "prefix": prefix, "total": 1})
                self.assertEqual(self.sql("SELECT name,license,url,count FROM libraries WHERE prefix=?", prefix),
                                 [(name.strip(), "自定义图标", "", 1)])
        self.assertEqual(fnv_prefix("我的图标"), "custom-514d7434")
        one = [{"name": "i", "svg": PATH_ICON}]
        for name in ["", " \u3000 ", "x" * 61, "五" * 61]:
            with self.subTest(name=name):
                self.assertEqual(self.err("import_custom_icons", {"libraryName": name, "items": one}),
                                 "图标库名称需为 1–60 个字符")

    def test_limits_in_order(self):
        big = [{"name": f"i{n}", "svg": "x" * 5242880} for n in range(4)] + [{"name": "j", "svg": "y"}]
        cases = [
            ({"libraryName": " ", "items": []}, "图标库名称需为 1–60 个字符"),
            ({"libraryName": "s", "items": []}, "每次可导入 1–500 个 SVG 图标"),
            ({"libraryName": "s", "items": [{"name": "i", "svg": "x"}] * 501}, "每次可导入 1–500 个 SVG 图标"),
            ({"libraryName": "s", "items": big}, "单次导入 SVG 总大小不能超过 20 MB"),
            ({"libraryName": "s", "items": [{"name": " .svg ", "svg": "x"}, {"name": "x" * 101, "svg": "x"}]},
             "没有可导入的有效 SVG 图标"),
            ({"libraryName": "s", "items": [{"name": "a", "svg": PATH_ICON}, {"name": "b", "svg": "<p/>"}]},
             "不是有效的 SVG 文件"),
            ({"libraryName": "s", "items": [{"name": "a", "svg": PATH_ICON}, ["b"]]},
             "invalid args `items` for command `import_custom_icons`: invalid length 1, expected struct "
             "CustomIconInput with 2 elements"),
        ]
        for args, expected in cases:
            with self.subTest(args=str(args)[:100]):
                self.assertEqual(self.err("import_custom_icons", args), expected)
        self.assertEqual(self.sql("SELECT count(*) FROM libraries WHERE prefix LIKE 'custom-%'"), [(0,)])

    def test_svg_texts(self):
        cases = [
            ("not xml", "SVG XML 无效"),
            ("<!DOCTYPE svg><svg><g/></svg>", "SVG XML 无效"),
            ("<svg:svg xmlns:svg='u'><g/></svg:svg>", "SVG 缺少结束标签"),
            ("<html><svg><g/></svg></html>", "不是有效的 SVG 文件"),
            ("<svg><script/></svg>", "SVG 包含不支持的标签"),
            ("<svg><g><animateTransform/></g></svg>", "SVG 包含不支持的标签"),
            ("<svg><g onClick='x'/></svg>", "SVG 包含不支持的事件或外部引用"),
            ("<svg xmlns:xlink='http://www.w3.org/1999/xlink'><use xlink:href='http://x/y'/></svg>",
             "SVG 包含不支持的事件或外部引用"),
            ("<svg/>", "SVG 缺少结束标签"),
            ("<svg><g/></svg >", "SVG 缺少结束标签"),
            ("<svg></svg>", "SVG 内容为空"),
            ("<svg> \n\t</svg>", "SVG 内容为空"),
        ]
        for svg, expected in cases:
            with self.subTest(svg=svg):
                self.assertEqual(self.err("import_custom_icons", {"libraryName": "s", "items": [{"name": "i", "svg": svg}]}),
                                 expected)

    def test_icon_rows(self):
        cases = [
            # name, svg -> stored name, body, width, height, style
            ("arrow.svg.svg", PATH_ICON, "arrow", '<path d="M0 0h24"/>', 24, 24, "fill"),
            (" a.SVG.svg ", PATH_ICON, "a", None, 24, 24, "fill"),
            ("b.svg.SVG", PATH_ICON, "b.svg", None, 24, 24, "fill"),
            ("vb1", '<svg viewBox="0 0 24.5 0"><g/></svg>', "vb1", "<g/>", 24, 24, "fill"),
            ("vb2", '<svg viewBox="0,0,16,16"><g/></svg>', "vb2", None, 16, 16, "fill"),
            ("vb3", '<svg viewBox="0 0 24.5 10.5" width="99"><g/></svg>', "vb3", None, 25, 11, "fill"),
            ("vb4", '<svg viewBox=" 0 0\u00a00.4 , 2.49 "><g/></svg>', "vb4", None, 1, 2, "fill"),
            ("vb5", '<svg viewBox="0 0 1e400 16"><g/></svg>', "vb5", None, 24, 24, "fill"),
            ("vb6", '<svg viewBox="0 0 inf 16"><g/></svg>', "vb6", None, 24, 24, "fill"),
            ("vb7", '<svg viewBox="0 0 1e30 16"><g/></svg>', "vb7", None, 24, 24, "fill"),
            ("vb8", '<svg viewBox="0&#32;0 +8 9e0"><g/></svg>', "vb8", None, 8, 9, "fill"),
            ("vb9", '<svg viewBox="0 0 16 16 16"><g/></svg>', "vb9", None, 24, 24, "fill"),
            ("w1", '<svg width="32px"><g/></svg>', "w1", None, 32, 24, "fill"),
            ("w2", '<svg width="5pxpx" height=".5"><g/></svg>', "w2", None, 5, 1, "fill"),
            ("w3", '<svg width="32pt" height="50%"><g/></svg>', "w3", None, 24, 24, "fill"),
            ("w4", '<svg width="0x10" height=" 5"><g/></svg>', "w4", None, 24, 24, "fill"),
            ("w5", '<svg width="inf" height="1e400"><g/></svg>', "w5", None, 24, 24, "fill"),
            ("w6", '<svg width="-3" height="1e30"><g/></svg>', "w6", None, 24, 24, "fill"),
            ("w7", '<svg width="12.5" height="+7px"><g/></svg>', "w7", None, 13, 7, "fill"),
            # The cut comes from the parser: a ">" in the root's attribute, "<svg" or "</svg>" in comments.
            ("c1", '<svg data-x="a>b"><g/></svg>', "c1", "<g/>", 24, 24, "fill"),
            ("c2", '<!-- <svg> --><svg>\n  <g/>\n</svg><!-- </svg> -->\n', "c2", "<g/>", 24, 24, "fill"),
            ("c3", "<svg><svg><g/></svg></svg>", "c3", "<svg><g/></svg>", 24, 24, "fill"),
            ("s1", '<svg><path stroke="red" d="M0"/></svg>', "s1", None, 24, 24, "line"),
            ("s2", '<svg><path stroke="red" fill="currentColor"/></svg>', "s2", None, 24, 24, "fill"),
            ("s3", "<svg><path stroke='red' fill='currentColor'/></svg>", "s3", None, 24, 24, "line"),
            ("s4", '<svg><path fill="none"/></svg>', "s4", None, 24, 24, "fill"),
            # The root's inherited presentation attributes move onto a group: an
            # outline icon stays an outline.
            ("r1", '<svg viewBox="0 0 24 24" fill="none" stroke="currentColor" stroke-width="2" '
                   'stroke-linecap="round" width="24"><circle r="1"/></svg>', "r1",
             '<g fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round"><circle r="1"/></g>',
             24, 24, "line"),
            ("r2", '<svg xmlns="http://www.w3.org/2000/svg" fill="none"><path stroke="#000"/></svg>', "r2",
             '<g fill="none"><path stroke="#000"/></g>', 24, 24, "line"),
            ("r3", '<svg style="a:&quot;b&quot;&lt;&amp;" fill="currentColor"><path/></svg>', "r3",
             '<g fill="currentColor" style="a:&quot;b&quot;&lt;&amp;"><path/></g>', 24, 24, "fill"),
        ]
        items = [{"name": name, "svg": svg} for name, svg, *_ in cases]
        answer = self.ok("import_custom_icons", {"libraryName": "Rows", "items": items})
        self.assertEqual(answer, {"count": len(cases), "name": "Rows", "prefix": "custom-rows", "total": len(cases)})
        rows = self.rows("custom-rows")
        for name, svg, stored, body, width, height, style in cases:
            with self.subTest(svg=svg):
                self.assertIn(stored, rows)
                got_body, w, h, s = rows[stored]
                if body is not None:
                    self.assertEqual(got_body, body)
                self.assertEqual((w, h, s), (width, height, style))

    def test_sizes_ignore_a_comma_locale(self):
        locales = os.path.join(self.dir.name, "locales")
        os.mkdir(locales)
        subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", os.path.join(locales, "de_DE.UTF-8")],
                       check=True, capture_output=True, timeout=120)
        # With LOCPATH set, the constructor of libp11-kit (loaded with the
        # HTTP library) calls glibc's newlocale, which leaks the path list it
        # builds with __argz_add_sep; the AddressSanitizer build is told that
        # this leak is not ours.
        suppressions = os.path.join(self.dir.name, "lsan.supp")
        with open(suppressions, "w") as out:
            out.write("leak:__argz_add_sep\n")
        env = isolated_env(self.dir.name, self.dir.name, LOCPATH=locales, LC_ALL="de_DE.UTF-8",
                           LSAN_OPTIONS=f"suppressions={suppressions}")
        items = [{"name": "a", "svg": '<svg viewBox="0 0 24.5 10.5"><g/></svg>'},
                 {"name": "b", "svg": '<svg width="12.5px" height="7,5"><g/></svg>'}]
        self.ok("import_custom_icons", {"libraryName": "Komma", "items": items}, env=env)
        rows = self.rows("custom-komma")
        self.assertEqual((rows["a"][1], rows["a"][2]), (25, 11))
        self.assertEqual((rows["b"][1], rows["b"][2]), (13, 24))

    def test_a_reimport_adds_to_the_set_and_renames_it(self):
        first = [{"name": "a", "svg": PATH_ICON}, {"name": "b", "svg": PATH_ICON}]
        self.assertEqual(self.ok("import_custom_icons", {"libraryName": "Set One", "items": first}),
                         {"count": 2, "name": "Set One", "prefix": "custom-set-one", "total": 2})
        self.sql("UPDATE libraries SET license='kept',url='https://kept/' WHERE prefix='custom-set-one'")
        self.assertIsNone(self.ok("remove_library", {"prefix": "custom-set-one"}))
        second = [{"name": "b.svg", "svg": '<svg viewBox="0 0 16 16"><circle stroke="x"/></svg>'},
                  {"name": "c", "svg": PATH_ICON}, {"name": "c.svg", "svg": '<svg><rect/></svg>'}]
        self.assertEqual(self.ok("import_custom_icons", {"libraryName": " set-one ", "items": second}),
                         {"count": 3, "name": "set-one", "prefix": "custom-set-one", "total": 3})
        self.assertEqual(self.sql("SELECT name,license,url,count FROM libraries WHERE prefix='custom-set-one'"),
                         [("set-one", "kept", "https://kept/", 3)])
        self.assertEqual(self.sql("SELECT count(*) FROM removed_libraries"), [(0,)])
        rows = self.rows("custom-set-one")
        self.assertEqual(rows["b"], ('<circle stroke="x"/>', 16, 16, "line"))
        self.assertEqual(rows["c"][0], "<rect/>")
        # One full-text row per icon of the set, found by search.
        self.assertEqual(self.sql("SELECT count(*) FROM icons_fts WHERE rowid IN "
                                  "(SELECT id FROM icons WHERE library='custom-set-one')"), [(3,)])
        found = self.ok("search", {"query": "c", "library": "custom-set-one", "favorites": False, "page": 0,
                                   "style": "all", "pageSize": 50})
        self.assertIn("c", [i["name"] for i in found["items"]])
        self.assertIn("custom-set-one", [l["prefix"] for l in self.ok("libraries", {})])

    def test_answers_are_key_ordered(self):
        line, _ = self.answer("import_custom_icons", {"libraryName": "K", "items": [["k", PATH_ICON]]})
        self.assertEqual(line, '{"id":1,"ok":{"count":1,"name":"K","prefix":"custom-k","total":1}}')
        folder = os.path.join(self.dir.name, "Mine")
        os.mkdir(folder)
        with open(os.path.join(folder, "x.svg"), "w") as out:
            out.write('<svg>"/</svg>\n')
        line, _ = self.answer("scan_svg_paths", {"paths": [folder]})
        self.assertEqual(line, '{"id":1,"ok":{"items":[{"name":"x","svg":"<svg>\\"/</svg>\\n"}],"suggestedName":"Mine"}}')


class Scan(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        self.db = os.path.join(self.root, "icons.sqlite")

    def tearDown(self):
        self.dir.cleanup()

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def write(self, relative, content):
        full = os.path.join(self.root, relative) if isinstance(relative, str) else os.path.join(os.fsencode(self.root), relative)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as out:
            out.write(content if isinstance(content, bytes) else content.encode())
        return full

    def call(self, cmd, args):
        answers = drive(self.db, [{"id": 1, "cmd": cmd, "args": args}], timeout=120)
        self.assertEqual(len(answers), 1)
        return answers[0][1]

    def scan(self, paths):
        answer = self.call("scan_svg_paths", {"paths": paths})
        self.assertIn("ok", answer)
        return answer["ok"]

    def names(self, paths):
        return [i["name"] for i in self.scan(paths)["items"]]

    def test_the_folder_stop_and_files_given_one_by_one(self):
        files = [self.write(f"many/i{n:03}.svg", f"<svg>{n}</svg>") for n in range(700)]
        self.assertEqual(self.names([self.path("many")]), [f"i{n:03}" for n in range(500)])
        self.assertEqual(len(self.names(files)), 700)
        # Files given first count toward the stop, checked when a folder is entered.
        self.write("other/z.svg", "<svg/>")
        self.assertEqual(len(self.names(files[:600] + [self.path("other")])), 600)
        self.assertEqual(self.names(files[:499] + [self.path("other"), self.path("many")]),
                         [f"i{n:03}" for n in range(499)] + ["z"])

    def test_order_extensions_and_names(self):
        for name in ["b.svg", "B.SVG", "a.Svg", "c.svg.txt", "d.svgz", ".svg", "e.", "f.tar.svg", "_.svg"]:
            self.write(f"set/{name}", "<svg/>")
        self.write("set/sub/deep/g.svg", "<svg/>")
        self.write("set/a/h.svg", "<svg/>")
        self.write(b"set/\xff\xfe.svg", "<svg/>")
        self.assertEqual(self.names([self.path("set")]), ["B", "_", "h", "a", "b", "f.tar", "g", "icon"])

    def test_suggested_name(self):
        self.write("Pack A/one.svg", "<svg/>")
        self.write("Pack B/two.svg", "x" * 5242881)
        cases = [
            ([], "导入的素材"),
            ([self.path("Pack A")], "Pack A"),
            ([self.path("Pack A") + "/"], "Pack A"),
            ([self.path("Pack A", "one.svg")], "Pack A"),
            # A file that is then passed over still names the set.
            ([self.path("Pack B", "two.svg"), self.path("Pack A")], "Pack B"),
            ([self.path("ghost", "x.svg"), self.path("Pack A")], "ghost"),
            ([self.path("Pack A", "none.png"), self.path("Pack A", ".svg"), self.path("nowhere")], "导入的素材"),
            (["/x.svg"], "导入的素材"),
        ]
        for paths, expected in cases:
            with self.subTest(paths=paths):
                self.assertEqual(self.scan(paths)["suggestedName"], expected)
        # A NUL byte ends no path early.
        self.assertEqual(self.scan([self.path("Pack A") + "\u0000"]), {"items": [], "suggestedName": "导入的素材"})
        self.assertEqual(self.scan([self.path("Pack A", "one.svg") + "\u0000"])["items"], [])

    def test_links_end_at_once_with_each_file_once(self):
        self.write("top/a.svg", "<svg/>")
        self.write("top/sub/b.svg", "<svg/>")
        self.write("outside/o.svg", "<svg/>")
        os.symlink("..", self.path("top", "sub", "up"))
        os.symlink(self.root, self.path("top", "root"))
        os.symlink("/", self.path("top", "slash"))
        os.symlink(self.path("top", "sub"), self.path("top", "again"))
        os.symlink("loop", self.path("top", "sub", "loop"))
        os.symlink(self.path("top", "a.svg"), self.path("top", "z.svg"))
        self.assertEqual(self.names([self.path("top")]), ["a", "b", "z"])
        # Given twice, or through a link, a folder is still entered once.
        os.symlink(self.path("top"), self.path("top-link"))
        self.assertEqual(self.names([self.path("top-link"), self.path("top")]), ["a", "b", "z"])

    def test_fifos_large_and_unreadable_files_are_passed_over(self):
        os.makedirs(self.path("odd"))
        os.mkfifo(self.path("odd", "x.svg"))
        self.write("odd/ok.svg", "<svg>ok</svg>")
        self.write("odd/max.svg", "<svg>" + " " * (5242880 - 11) + "</svg>")
        self.write("odd/over.svg", "<svg>" + " " * (5242881 - 11) + "</svg>")
        self.write("odd/latin1.svg", b"<svg>\xe9</svg>")
        self.write("odd/surrogate.svg", b"<svg>\xed\xa0\x80</svg>")
        self.write("odd/bom.svg", b"\xef\xbb\xbf<svg/>")
        os.makedirs(self.path("odd", "locked.svg"))
        found = self.scan([self.path("odd"), self.path("odd", "x.svg"), self.path("odd", "over.svg")])
        self.assertEqual([i["name"] for i in found["items"]], ["bom", "max", "ok"])
        self.assertEqual(found["items"][0]["svg"], "\ufeff<svg/>")
        self.assertEqual(len(found["items"][1]["svg"]), 5242880)

    def test_more_than_the_import_takes_is_scanned_and_refused_by_the_import(self):
        for n in range(6):
            self.write(f"heavy/{n}.svg", "<svg>" + "x" * (5242880 - 11) + "</svg>")
        found = self.scan([self.path("heavy")])
        self.assertEqual(sum(len(i["svg"]) for i in found["items"]), 6 * 5242880)
        answer = self.call("import_custom_icons", {"libraryName": found["suggestedName"], "items": found["items"]})
        self.assertEqual(answer.get("err"), "单次导入 SVG 总大小不能超过 20 MB")

    def test_a_file_that_is_not_svg_is_scanned_and_refused_by_the_import(self):
        self.write("plain/x.svg", "just text")
        found = self.scan([self.path("plain")])
        self.assertEqual(found["items"], [{"name": "x", "svg": "just text"}])
        answer = self.call("import_custom_icons", {"libraryName": "plain", "items": found["items"]})
        self.assertEqual(answer.get("err"), "SVG XML 无效")


if __name__ == "__main__":
    unittest.main()
