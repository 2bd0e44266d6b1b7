"""The illustration commands through the headless driver: the id rule, the
states of built-in and imported illustrations as the three lists show them,
the import's limits and SVG rules, the record decoding of its items, and the
answers' exact text."""
import os
import sqlite3
import tempfile
import unittest

from driver import drive

SVG_NS = 'xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"'


def hex_name(n):
    return f"{n:064x}"


def item(n=1, svg="<svg/>", **fields):
    name = hex_name(n)
    record = {"id": "imported/" + name, "name": name, "title": f"t{n}", "svg": svg, "viewBox": "0 0 8 8"}
    record.update(fields)
    return record


class Illustrations(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.db = os.path.join(self.dir.name, "icons.sqlite")

    def tearDown(self):
        self.dir.cleanup()

    def answer(self, cmd, args=None):
        """One call alone: (raw line, parsed answer)."""
        answers = drive(self.db, [{"id": 1, "cmd": cmd, "args": {} if args is None else args}])
        self.assertEqual(len(answers), 1)
        return answers[0]

    def ok(self, cmd, args=None):
        line, answer = self.answer(cmd, args)
        self.assertIn("ok", answer, f"{cmd} {str(args)[:200]}: {line[:300]}")
        return answer["ok"]

    def err(self, cmd, args=None):
        line, answer = self.answer(cmd, args)
        self.assertIn("err", answer, f"{cmd} {str(args)[:200]}: {line[:300]}")
        return answer["err"]

    def tables(self):
        with sqlite3.connect(self.db) as conn:
            return {name for (name,) in conn.execute("SELECT name FROM sqlite_master WHERE type='table'")}

    def lists(self):
        """(favourites, hidden_illustrations sorted, trash hidden ids, trash import ids, import ids)"""
        trash = self.ok("trashed_illustrations")
        return (self.ok("illustration_favorites"), sorted(self.ok("hidden_illustrations")), trash["hiddenIds"],
                [s["id"] for s in trash["imported"]], [s["id"] for s in self.ok("imported_illustrations")])

    def test_ids_are_checked_before_the_database_is_touched(self):
        bad = ["a/" + "b" * 159, "nopath", "pack/a b", "pack/é", "pack/a.b", "", "pack/a\u0000"]
        for id in bad:
            for cmd, args in [("illustration_favorite", {"id": id, "value": True}), ("remove_illustration", {"id": id}),
                              ("restore_illustration", {"id": id}), ("purge_illustration", {"id": id})]:
                with self.subTest(id=id, cmd=cmd):
                    self.assertEqual(self.err(cmd, args), "无效插画 ID")
        # No illustration table was created, so nothing was opened for them.
        self.assertFalse({t for t in self.tables() if "illustration" in t})
        good = "Ab-_9/x_Y-1/" + "z" * 148  # 160 bytes
        self.assertEqual(len(good), 160)
        self.assertIsNone(self.ok("illustration_favorite", {"id": good, "value": True}))
        self.assertIsNone(self.ok("remove_illustration", {"id": good}))
        self.assertEqual(self.ok("illustration_favorites"), [good])

    def test_states_of_a_built_in_id(self):
        cat, dog = "pack/cat", "pack/dog"
        steps = [
            # call, its args, then (favourites, hidden, trash hidden ids, trash imports, imports)
            ("illustration_favorite", {"id": cat, "value": True}, ([cat], [], [], [], [])),
            ("remove_illustration", {"id": cat}, ([cat], [cat], [cat], [], [])),
            ("remove_illustration", {"id": dog}, ([cat], [cat, dog], [dog, cat], [], [])),
            # Hiding twice keeps one entry and its place.
            ("remove_illustration", {"id": cat}, ([cat], [cat, dog], [dog, cat], [], [])),
            ("restore_illustration", {"id": cat}, ([cat], [dog], [dog], [], [])),
            # Purged from the shown state; the favourite stays.
            ("purge_illustration", {"id": cat}, ([cat], [cat, dog], [dog], [], [])),
            ("restore_illustration", {"id": cat}, ([cat], [cat, dog], [dog], [], [])),
            ("purge_illustration", {"id": dog}, ([cat], [cat, dog], [], [], [])),
            ("remove_illustration", {"id": "pack/owl"}, ([cat], [cat, dog, "pack/owl"], ["pack/owl"], [], [])),
            ("restore_hidden_illustrations", {}, ([cat], [cat, dog], [], [], [])),
            ("illustration_favorite", {"id": cat, "value": False}, ([], [cat, dog], [], [], [])),
            ("illustration_favorite", {"id": cat, "value": False}, ([], [cat, dog], [], [], [])),
        ]
        for cmd, args, expected in steps:
            self.assertIsNone(self.ok(cmd, args))
            self.assertEqual(self.lists(), expected, f"after {cmd} {args}")

    def test_states_of_imported_ids(self):
        a, b = item(1), item(2)
        ia, ib = a["id"], b["id"]
        self.assertEqual(self.ok("import_illustrations", {"items": [a, b]}), 2)
        self.assertEqual(self.lists(), ([], [], [], [], [ib, ia]))
        steps = [
            ("illustration_favorite", {"id": ia, "value": True}, ([ia], [], [], [], [ib, ia])),
            # Trashing drops the favourite.
            ("remove_illustration", {"id": ia}, ([], [], [], [ia], [ib])),
            # Purging an import that is not in the trash leaves it alone.
            ("purge_illustration", {"id": ib}, ([], [], [], [ia], [ib])),
            # A restored import comes first, without its favourite.
            ("restore_illustration", {"id": ia}, ([], [], [], [], [ia, ib])),
            ("remove_illustration", {"id": ib}, ([], [], [], [ib], [ia])),
            ("restore_hidden_illustrations", {}, ([], [], [], [ib], [ia])),
            ("purge_illustration", {"id": ib}, ([], [], [], [], [ia])),
            ("restore_illustration", {"id": ib}, ([], [], [], [], [ia])),
        ]
        for cmd, args, expected in steps:
            self.assertIsNone(self.ok(cmd, args))
            self.assertEqual(self.lists(), expected, f"after {cmd} {args}")
        # Only in the trash: imported anew and counted; already imported: skipped.
        self.ok("remove_illustration", {"id": ia})
        self.assertEqual(self.ok("import_illustrations", {"items": [dict(a, title="new")]}), 1)
        self.assertEqual(self.ok("import_illustrations", {"items": [dict(a, title="newer")]}), 0)
        self.assertEqual(self.lists(), ([], [], [], [ia], [ia]))
        self.assertEqual(self.ok("imported_illustrations")[0]["title"], "new")
        self.assertEqual(self.ok("trashed_illustrations")["imported"][0]["title"], "t1")

    def test_import_limits_and_item_checks(self):
        batch = "每次最多100幅，总计20 MB"
        invalid = "无效的SVG导入数据"
        self.assertEqual(self.err("import_illustrations", {"items": [item(n) for n in range(101)]}), batch)
        big = [item(n, svg="x" * 5242880) for n in range(4)] + [item(9, svg="y")]
        self.assertEqual(self.err("import_illustrations", {"items": big}), batch)
        self.assertEqual(self.ok("import_illustrations", {"items": []}), 0)
        cases = [
            (dict(item(), name="a" * 63, id="imported/" + "a" * 63), invalid),
            (dict(item(), name="a" * 65, id="imported/" + "a" * 65), invalid),
            (dict(item(), name="g" + "a" * 63, id="imported/g" + "a" * 63), invalid),
            (dict(item(), id="imported/" + hex_name(2)), invalid),
            (dict(item(), id="Imported/" + hex_name(1)), invalid),
            (dict(item(), title="t" * 1001), invalid),
            (item(svg="<svg>" + " " * (5242880 - 10) + "</svg>x"), invalid),
            (dict(item(), title="t" * 1000), 1),
            (dict(item(3), name=hex_name(3).upper(), id="imported/" + hex_name(3).upper()), 1),
            (item(4, svg="<svg>" + " " * (5242880 - 11) + "</svg>"), 1),
        ]
        for record, expected in cases:
            with self.subTest(record={k: v[:80] for k, v in record.items()}):
                if isinstance(expected, int):
                    self.assertEqual(self.ok("import_illustrations", {"items": [record]}), expected)
                else:
                    self.assertEqual(self.err("import_illustrations", {"items": [record]}), expected)

    def test_svg_rules(self):
        cases = [
            ("not xml", "SVG XML无效"),
            ("<!DOCTYPE svg><svg/>", "SVG XML无效"),
            ("<svg><g></svg>", "SVG XML无效"),
            ("<html/>", "不是SVG文件"),
            (f"<svg {SVG_NS}><g><script>x</script></g></svg>", "SVG包含不支持的内容"),
            (f"<svg {SVG_NS}><svg:script xmlns:svg='http://www.w3.org/2000/svg'/></svg>", "SVG包含不支持的内容"),
            (f"<svg {SVG_NS}><image href='#a'/></svg>", "SVG包含不支持的内容"),
            (f"<svg {SVG_NS}><a href='#a'/></svg>", "SVG包含不支持的内容"),
            (f"<svg {SVG_NS}><foreignObject/></svg>", "SVG包含不支持的内容"),
            (f"<svg {SVG_NS}><set/></svg>", "SVG包含不支持的内容"),
            (f"<svg {SVG_NS} onload='x'/>", "SVG包含不支持的引用"),
            (f"<svg {SVG_NS}><g ONCLICK='x'/></svg>", "SVG包含不支持的引用"),
            (f"<svg {SVG_NS}><use xlink:href='https://example.com/a.svg#x'/></svg>", "SVG包含不支持的引用"),
            (f"<svg {SVG_NS}><use href='a.svg'/></svg>", "SVG包含不支持的引用"),
            (f"<svg {SVG_NS}><use href=''/></svg>", "SVG包含不支持的引用"),
            (f"<svg {SVG_NS}><use href='#a'/><use xlink:href='&#35;b'/></svg>", 1),
            ("<svg xmlns:onx='u'><Script/></svg>", 1),
        ]
        for n, (svg, expected) in enumerate(cases):
            with self.subTest(svg=svg):
                if isinstance(expected, int):
                    self.assertEqual(self.ok("import_illustrations", {"items": [item(100 + n, svg)]}), expected)
                else:
                    self.assertEqual(self.err("import_illustrations", {"items": [item(100 + n, svg)]}), expected)

    def test_a_bad_third_item_stores_nothing(self):
        items = [item(1), item(2), item(3, "<svg><script/></svg>")]
        self.assertEqual(self.err("import_illustrations", {"items": items}), "SVG包含不支持的内容")
        self.assertEqual(self.ok("imported_illustrations"), [])
        self.assertEqual(self.ok("import_illustrations", {"items": items[:2]}), 2)

    def test_collections_are_normalised(self):
        items = [item(1, collection="  "), item(2), item(3, collection="五" * 50), item(4, collection="\u3000 x y \t"),
                 item(5, collection="")]
        self.assertEqual(self.ok("import_illustrations", {"items": items}), 5)
        stored = {s["name"]: s["collection"] for s in self.ok("imported_illustrations")}
        self.assertEqual(stored, {hex_name(1): "我的导入", hex_name(2): "我的导入", hex_name(3): "五" * 40,
                                  hex_name(4): "x y", hex_name(5): "我的导入"})
        # A stored value that cannot be read as text, or is too long, is normalised when read.
        with sqlite3.connect(self.db) as conn:
            conn.execute("UPDATE imported_illustrations SET collection=x'ff' WHERE name=?", (hex_name(1),))
            conn.execute("UPDATE imported_illustrations SET collection=' ' || ? WHERE name=?", ("七" * 45, hex_name(2)))
        stored = {s["name"]: s["collection"] for s in self.ok("imported_illustrations")}
        self.assertEqual((stored[hex_name(1)], stored[hex_name(2)]), ("我的导入", "七" * 40))

    def test_an_older_file_gets_the_collection_column(self):
        with sqlite3.connect(self.db) as conn:
            conn.execute("CREATE TABLE imported_illustrations(id TEXT PRIMARY KEY,name TEXT NOT NULL,title TEXT NOT "
                         "NULL,svg TEXT NOT NULL,view_box TEXT NOT NULL)")
            conn.execute("INSERT INTO imported_illustrations VALUES(?,?,?,?,?)",
                         ("imported/" + hex_name(7), hex_name(7), "old", "<svg/>", "0 0 1 1"))
        self.assertEqual(self.ok("imported_illustrations")[0]["collection"], "我的导入")
        self.assertEqual(self.ok("import_illustrations", {"items": [item(8, collection="c")]}), 1)
        self.assertEqual([s["collection"] for s in self.ok("imported_illustrations")], ["c", "我的导入"])

    def test_items_are_records_from_objects_or_arrays(self):
        a = item(1)
        as_array = [a["id"], a["name"], a["title"], a["svg"], a["viewBox"]]
        b = item(5)
        prefix = "invalid args `items` for command `import_illustrations`: "
        cases = [
            ({"items": [as_array]}, 1),
            ({"items": [[b["id"], b["name"], b["title"], b["svg"], b["viewBox"], "c"], dict(item(2), extra=5)]}, 2),
            ({"items": [dict(item(3), collection=None)]}, prefix + "invalid type: null, expected a string"),
            ({"items": [{k: v for k, v in item(3).items() if k != "viewBox"}]}, prefix + "missing field `viewBox`"),
            ({"items": [as_array[:4]]}, prefix + "invalid length 4, expected struct ImportedSvg with 6 elements"),
            ({"items": [as_array + ["c", "d"]]}, prefix + "invalid length 7, expected fewer elements in array"),
            ({"items": [item(4), "x"]}, prefix + 'invalid type: string "x", expected struct ImportedSvg'),
            ({"items": {"0": item(4)}}, prefix + "invalid type: map, expected a sequence"),
            ({}, prefix + "command import_illustrations missing required key items"),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                if isinstance(expected, int):
                    self.assertEqual(self.ok("import_illustrations", args), expected)
                else:
                    self.assertEqual(self.err("import_illustrations", args), expected)
        self.assertEqual([s["collection"] for s in self.ok("imported_illustrations")], ["我的导入", "c", "我的导入"])
        self.assertEqual(self.err("illustration_favorite", {"id": "p/a", "value": "yes"}),
                         'invalid args `value` for command `illustration_favorite`: invalid type: string "yes", '
                         "expected a boolean")

    def test_answers_keep_their_field_order(self):
        a = item(1, svg='<svg><title>"q"\n/</title></svg>', title="A \"t\"", collection="c")
        self.ok("import_illustrations", {"items": [a]})
        self.ok("remove_illustration", {"id": "pack/x"})
        line, _ = self.answer("imported_illustrations")
        expected_item = ('{"id":"imported/' + hex_name(1) + '","name":"' + hex_name(1) +
                         '","title":"A \\"t\\"","svg":"<svg><title>\\"q\\"\\n/</title></svg>","viewBox":"0 0 8 8",'
                         '"collection":"c"}')
        self.assertEqual(line, '{"id":1,"ok":[' + expected_item + ']}')
        self.ok("remove_illustration", {"id": a["id"]})
        line, _ = self.answer("trashed_illustrations")
        self.assertEqual(line, '{"id":1,"ok":{"hiddenIds":["pack/x"],"imported":[' + expected_item + ']}}')
        self.ok("restore_hidden_illustrations")
        self.ok("purge_illustration", {"id": a["id"]})
        self.assertEqual(self.answer("trashed_illustrations")[0], '{"id":1,"ok":{"hiddenIds":[],"imported":[]}}')
        self.assertEqual(self.answer("imported_illustrations")[0], '{"id":1,"ok":[]}')


if __name__ == "__main__":
    unittest.main()
