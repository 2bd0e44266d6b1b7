"""The commands over the icon database through the headless driver: the
answers as the page receives them (exact text, key order), the frame's
rejections, and many calls in flight at once, each answered exactly once."""
import json
import os
import sqlite3
import subprocess
import tempfile
import unittest

from driver import DRIVER, by_id, drive, isolated_env

TOOL = os.path.join(os.environ["KEMRIT_BUILD_DIR"], "kemrit-dbtool")

TOOLS = {"prefix": "tools", "info": {"name": "Zed Tools", "license": {"title": "MIT", "url": "https://l/"}},
         "icons": {"saw-line": {"body": "<s/>"}, "saw-fill": {"body": "<f/>"}, "hammer": {"body": "<h/>"}}}
SHAPES = {"prefix": "shapes", "info": {"name": "Alpha Shapes"}, "width": 16, "height": 16,
          "icons": {"circle": {"body": "<c/>"}, "square": {"body": "<q/>"}}}


class IconCommands(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.db = os.path.join(self.dir.name, "icons.sqlite")
        for document in (TOOLS, SHAPES):
            path = os.path.join(self.dir.name, document["prefix"] + ".json")
            with open(path, "w") as out:
                json.dump(document, out)
            subprocess.run([TOOL, self.db, "install", path], check=True, capture_output=True, timeout=60)
        self.env = isolated_env(self.dir.name, self.dir.name)
        with sqlite3.connect(self.db) as conn:
            self.ids = dict(conn.execute("SELECT name, id FROM icons"))

    def tearDown(self):
        self.dir.cleanup()

    def raw(self, requests):
        """{id: raw answer line}"""
        answers = drive(self.db, requests, self.env)
        ids = [a["id"] for _, a in answers]
        self.assertEqual(sorted(ids, key=str), sorted((r["id"] for r in requests), key=str))
        return {a["id"]: line for line, a in answers}

    def test_a_session_of_the_page(self):
        hammer, circle = self.ids["hammer"], self.ids["circle"]
        lines = self.raw([
            {"id": 1, "cmd": "libraries", "args": {}},
            {"id": 2, "cmd": "favorite", "args": {"id": hammer, "value": True}},
            {"id": 3, "cmd": "record_recent_icon", "args": {"iconId": hammer}},
            {"id": 5, "cmd": "record_library_use", "args": {"prefix": "tools", "action": "export"}},
        ])
        # Alone: its transaction reads before it writes, so a concurrent
        # writer can make it fail at once with "database is locked".
        lines.update(self.raw([
            {"id": 4, "cmd": "set_icon_aliases", "args": {"id": circle, "labels": [" Ring ", "RING", "round"]}},
        ]))
        self.assertEqual(lines[1],
                         '{"id":1,"ok":[{"count":2,"fillCount":0,"license":"查看来源许可","lineCount":0,'
                         '"name":"Alpha Shapes","prefix":"shapes","url":""},{"count":3,"fillCount":1,"license":"MIT",'
                         '"lineCount":1,"name":"Zed Tools","prefix":"tools","url":"https://l/"}]}')
        for i in (2, 3, 4, 5):
            self.assertEqual(lines[i], '{"id":%d,"ok":null}' % i)

        lines = self.raw([
            {"id": "recent", "cmd": "recent_icons", "args": {"limit": None}},
            {"id": "aliases", "cmd": "icon_aliases", "args": {"id": circle}},
            {"id": "usage", "cmd": "library_usage", "args": {"ignored": 1}},
            {"id": "preview", "cmd": "removed_library_preview", "args": {"prefix": "shapes", "limit": 1}},
            {"id": "search", "cmd": "search", "args": {"query": "hammer", "library": None, "favorites": True,
                                                        "page": 0, "style": "all", "pageSize": 10}},
            {"id": "similar", "cmd": "similar_icons", "args": {"id": hammer}},
        ])
        self.assertEqual(lines["recent"],
                         '{"id":"recent","ok":[{"body":"<h/>","favorite":true,"height":16,"id":%d,"library":"tools",'
                         '"libraryName":"Zed Tools","license":"MIT","licenseUrl":"https://l/","name":"hammer",'
                         '"style":"other","width":16}]}' % hammer)
        self.assertEqual(lines["aliases"], '{"id":"aliases","ok":["ring","round"]}')
        search = json.loads(lines["search"])["ok"]
        self.assertRegex(lines["search"], r'^\{"id":"search","ok":\{"elapsedMs":[0-9.e-]+,"items":\[\{"body":"<h/>",'
                                          r'"favorite":true,.*\],"matchedQuery":"hammer","total":1\}\}$')
        self.assertEqual([item["id"] for item in search["items"]], [hammer])
        self.assertEqual(lines["similar"], '{"id":"similar","ok":[]}')
        self.assertEqual(lines["usage"], '{"id":"usage","ok":{"tools":{"copies":0,"exports":1}}}')
        self.assertEqual(lines["preview"],
                         '{"id":"preview","ok":[{"body":"<c/>","height":16,"id":%d,"name":"circle","width":16}]}' % circle)

        lines = self.raw([{"id": 1, "cmd": "remove_library", "args": {"prefix": "tools"}}])
        self.assertEqual(lines[1], '{"id":1,"ok":null}')
        lines = self.raw([
            {"id": 2, "cmd": "removed_libraries"},
            {"id": 3, "cmd": "recent_icons"},
            {"id": 4, "cmd": "libraries"},
        ])
        self.assertEqual(lines[2], '{"id":2,"ok":[{"count":3,"custom":false,"license":"MIT","name":"Zed Tools",'
                                   '"prefix":"tools","url":"https://l/"}]}')
        self.assertEqual(lines[3], '{"id":3,"ok":[]}')
        self.assertNotIn('"prefix":"tools"', lines[4])

        lines = self.raw([{"id": 1, "cmd": "purge_library", "args": {"prefix": "tools"}}])
        self.assertEqual(lines[1], '{"id":1,"ok":null}')
        lines = self.raw([{"id": 2, "cmd": "removed_libraries"}, {"id": 3, "cmd": "clear_recent_icons"}])
        self.assertEqual(lines[2], '{"id":2,"ok":[]}')
        with sqlite3.connect(self.db) as conn:
            self.assertEqual(conn.execute("SELECT count(*) FROM icons WHERE library='tools'").fetchone()[0], 0)

    def test_rejections_by_the_frame_and_by_the_data_operations(self):
        got = by_id(drive(self.db, [
            {"id": 1, "cmd": "favorite", "args": {"id": "12", "value": True}},
            {"id": 2, "cmd": "favorite", "args": {"id": self.ids["hammer"], "value": 1}},
            {"id": 3, "cmd": "recent_icons", "args": {"limit": 4294967296}},
            {"id": 4, "cmd": "recent_icons", "args": {"limit": 1.5}},
            {"id": 5, "cmd": "remove_library", "args": {"prefix": "nope"}},
            {"id": 6, "cmd": "rename_library", "args": {"prefix": "tools"}},
            {"id": 7, "cmd": "rename_library", "args": {"prefix": "tools", "name": " "}},
            {"id": 8, "cmd": "record_library_use", "args": {"prefix": "tools", "action": "Copy"}},
            {"id": 9, "cmd": "libraries ", "args": {}},
            {"id": 10, "cmd": "set_icon_aliases", "args": {"id": 999999, "labels": ["x"]}},
            {"id": 11, "cmd": "remove_recent_icon", "args": "not an object"},
            {"id": 12, "cmd": "search", "args": {"query": "", "favorites": False, "page": 0, "style": "all", "pageSize": 0}},
            {"id": 13, "cmd": "search", "args": {"query": "x", "favorites": False, "page": "1", "style": "all", "pageSize": 5}},
        ], self.env))
        self.assertEqual(got[1]["err"], 'invalid args `id` for command `favorite`: invalid type: string "12", expected i64')
        self.assertEqual(got[2]["err"], "invalid args `value` for command `favorite`: invalid type: integer `1`, expected a boolean")
        self.assertEqual(got[3]["err"], "invalid args `limit` for command `recent_icons`: invalid value: integer `4294967296`, expected u32")
        self.assertEqual(got[4]["err"], "invalid args `limit` for command `recent_icons`: invalid type: floating point `1.5`, expected u32")
        self.assertEqual(got[5]["err"], "图标库不存在")
        self.assertEqual(got[6]["err"], "invalid args `name` for command `rename_library`: command rename_library missing required key name")
        self.assertEqual(got[7]["err"], "图标库名称需为 1–60 个字符")
        self.assertEqual(got[8]["err"], "无效的图标使用类型")
        self.assertEqual(got[9]["err"], "Command libraries  not found")
        self.assertEqual(got[10]["err"], "Query returned no rows")
        self.assertEqual(got[11]["err"], "invalid args `id` for command `remove_recent_icon`: command remove_recent_icon missing required key id")
        self.assertEqual(got[12]["err"], "Invalid page size")
        self.assertEqual(got[13]["err"], 'invalid args `page` for command `search`: invalid type: string "1", expected u32')
        with sqlite3.connect(self.db) as conn:
            self.assertEqual(conn.execute("SELECT count(*) FROM icons WHERE favorite=1").fetchone()[0], 0)

    def test_hundreds_of_calls_in_flight_are_each_answered_once(self):
        ids = list(self.ids.values())
        requests = []
        for i in range(150):
            icon = ids[i % len(ids)]
            requests += [
                {"id": f"fav{i}", "cmd": "favorite", "args": {"id": icon, "value": i % 2 == 0}},
                {"id": f"lib{i}", "cmd": "libraries"},
                {"id": f"find{i}", "cmd": "search", "args": {"query": "saw" if i % 2 else "", "favorites": False,
                                                             "page": 0, "style": "line", "pageSize": 20}},
                {"id": f"rec{i}", "cmd": "record_recent_icon", "args": {"iconId": icon}},
                {"id": f"list{i}", "cmd": "recent_icons", "args": {"limit": 3}},
                {"id": f"bad{i}", "cmd": "favorite", "args": {"value": True}},
            ]
        answers = drive(self.db, requests, self.env)
        got = by_id(answers)  # fails on a second answer for an id
        self.assertEqual(set(got), {r["id"] for r in requests})
        for request in requests:
            answer = got[request["id"]]
            if request["id"].startswith("bad"):
                self.assertIn("missing required key id", answer["err"])
            else:
                self.assertIn("ok", answer, answer)

    def test_a_call_waiting_for_the_database_does_not_hold_up_others(self):
        holder = sqlite3.connect(self.db, isolation_level=None)
        holder.execute("BEGIN IMMEDIATE")  # the write lock: favourite must wait for it
        driver = subprocess.Popen([DRIVER, self.db], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  text=True, env=self.env)
        try:
            driver.stdin.write(json.dumps({"id": "slow", "cmd": "favorite",
                                           "args": {"id": self.ids["circle"], "value": True}}) + "\n")
            driver.stdin.write(json.dumps({"id": "fast", "cmd": "libraries"}) + "\n")
            driver.stdin.flush()
            first = json.loads(driver.stdout.readline())
            self.assertEqual(first["id"], "fast")
            holder.execute("COMMIT")
            driver.stdin.close()
            second = json.loads(driver.stdout.readline())
            self.assertEqual(second, {"id": "slow", "ok": None})
            self.assertEqual(driver.wait(timeout=60), 0)
        finally:
            holder.close()
            if driver.poll() is None:
                driver.kill()
            driver.stdout.close()


if __name__ == "__main__":
    unittest.main()
