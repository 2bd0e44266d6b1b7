"""The catalog, update-check and logo commands through the headless driver,
against the local HTTPS harness: the answers the page gets, and that logo
look-ups held by a stalled website hold up nothing else."""
import base64
import os
import tempfile
import unittest

from catalog_support import collection, logo_network, png
from driver import assert_answered_before, by_id, drive, isolated_env
from network_support import HttpsHarness

SEARCH = {"query": "home", "library": None, "favorites": False, "page": 0, "style": "all", "pageSize": 20}


class CatalogCommands(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.home = os.path.join(self.dir.name, "home")
        self.tmp = os.path.join(self.dir.name, "tmp")
        os.makedirs(self.home)
        self.db = os.path.join(self.dir.name, "data", "icons.sqlite")
        os.makedirs(os.path.dirname(self.db))
        self.harness = HttpsHarness()

    def tearDown(self):
        self.harness.close()
        self.dir.cleanup()

    def drive(self, requests, network=None, **env):
        env.setdefault("KEMRIT_TEST_NETWORK", network or logo_network(self.harness))
        answers = drive(self.db, requests, isolated_env(self.home, self.tmp, **env))
        return answers, by_id(answers)

    def test_catalog_then_logo(self):
        image = png()
        self.harness.set_routes([
            {"path": "/api/collections", "json": {
                "zeta": collection("zeta", "Zeta", "https://zeta.kemrit.test/"),
                "alpha": collection("alpha", "alpha", "https://alpha.kemrit.test/"),
                "bare": {"name": "Bare"}}},
            {"path": "/", "host": "alpha.kemrit.test", "body": '<link rel="shortcut icon" href="/a.png">'},
            {"path": "/a.png", "bodyBase64": base64.b64encode(image).decode()},
        ])
        answers, got = self.drive([{"id": 1, "cmd": "catalog"}])
        self.assertEqual(answers[0][0],
                         '{"id":1,"ok":[{"count":10,"license":"MIT","name":"alpha","prefix":"alpha",'
                         '"url":"https://example.com/mit"},{"count":null,"license":null,"name":"Bare",'
                         '"prefix":"bare","url":null},{"count":10,"license":"MIT","name":"Zeta","prefix":"zeta",'
                         '"url":"https://example.com/mit"}]}')
        folder = os.path.join(os.path.dirname(self.db), "website-logos")
        with open(os.path.join(folder, "sources.json"), encoding="utf-8") as sources:
            self.assertEqual(sources.read(), '{"alpha":"https://alpha.kemrit.test/","bare":"",'
                                             '"zeta":"https://zeta.kemrit.test/"}')

        data_url = "data:image/png;base64," + base64.b64encode(image).decode()
        _, got = self.drive([{"id": 2, "cmd": "library_logo", "args": {"prefix": "alpha"}},
                             {"id": 3, "cmd": "library_logo", "args": {"prefix": "bare"}},
                             {"id": 4, "cmd": "library_logo", "args": {"prefix": "zeta"}}])
        self.assertEqual(got[2], {"id": 2, "ok": data_url})
        self.assertEqual(got[3], {"id": 3, "err": "Bad scheme"})
        self.assertEqual(got[4], {"id": 4, "err": "Website icon unavailable"})
        with open(os.path.join(folder, "alpha.json"), encoding="utf-8") as cached:
            self.assertEqual(cached.read(), '"' + data_url + '"')

        # Cached: no request at all.
        before = len(self.harness.log())
        _, got = self.drive([{"id": 5, "cmd": "library_logo", "args": {"prefix": "alpha"}}])
        self.assertEqual(got[5], {"id": 5, "ok": data_url})
        self.assertEqual(len(self.harness.log()), before)

    def test_stalled_websites_hold_up_no_search(self):
        # 32 websites whose home pages never answer: each look-up waits out
        # the total timeout on the blocking pool. With two scheduler workers,
        # a look-up waiting on a worker would keep the searches from running.
        prefixes = [f"site{i:02d}" for i in range(32)]
        self.harness.set_routes(
            [{"path": "/api/collections",
              "json": {p: collection(p, p, f"https://{p}.kemrit.test/") for p in prefixes}},
             {"path": "/", "noResponse": True}])
        _, got = self.drive([{"id": 0, "cmd": "catalog"}])
        self.assertIn("ok", got[0])

        network = logo_network(self.harness, timeouts={"total": 4000})
        logos = [{"id": i, "cmd": "library_logo", "args": {"prefix": p}} for i, p in enumerate(prefixes)]
        searches = [{"id": 100 + i, "cmd": "search", "args": SEARCH} for i in range(4)]
        answers, got = self.drive(logos + searches, network=network, KEMRIT_WORKER_THREADS="2")
        assert_answered_before(self, answers, searches, logos)
        for request in logos:
            self.assertEqual(got[request["id"]], {"id": request["id"], "err": "Website icon unavailable"})
        for request in searches:
            self.assertIn("ok", got[request["id"]])
        # Every home page was asked for, side by side.
        homes = [e for e in self.harness.log() if e.get("path") == "/"]
        self.assertEqual(len(homes), 32)

    def test_check_library_update(self):
        icons = {"prefix": "demo", "icons": {"home": {"body": "<path d=\"M0 0h1\"/>"}}}
        info = {"name": "Demo", "license": {"title": "MIT", "url": "https://example.com/mit"}}
        h = self.harness
        h.set_routes([{"path": h.mirror_path(1, "demo", "icons.json"), "json": icons},
                      {"path": h.mirror_path(1, "demo", "info.json"), "json": info}])
        requests = [{"id": 1, "cmd": "check_library_update", "args": {"prefix": "demo"}},
                    {"id": 2, "cmd": "install", "args": {"prefix": "demo"}}]
        _, got = self.drive(requests[:1])
        self.assertEqual(got[1], {"id": 1, "err": "Query returned no rows"})
        _, got = self.drive(requests[1:])
        self.assertIn("ok", got[2])
        # Renamed by the user, which every reinstall keeps: no update.
        _, got = self.drive([{"id": 3, "cmd": "rename_library", "args": {"prefix": "demo", "name": "我的"}}])
        self.assertEqual(got[3], {"id": 3, "ok": None})
        _, got = self.drive([{"id": 4, "cmd": "check_library_update", "args": {"prefix": "demo", "background": True}}])
        self.assertEqual(got[4], {"id": 4, "ok": False})
        icons["icons"]["star"] = {"body": "<path/>"}
        h.set_routes([{"path": h.mirror_path(1, "demo", "icons.json"), "json": icons},
                      {"path": h.mirror_path(1, "demo", "info.json"), "json": info}])
        _, got = self.drive([{"id": 5, "cmd": "check_library_update", "args": {"prefix": "demo"}}])
        self.assertEqual(got[5], {"id": 5, "ok": True})


if __name__ == "__main__":
    unittest.main()
