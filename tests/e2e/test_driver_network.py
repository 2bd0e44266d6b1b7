"""The network commands through the headless driver, against the local HTTPS
harness: what the page gets from install and check_app_update, what reaches
the database, and that stalled downloads hold up nothing else."""
import os
import resource
import sqlite3
import unittest
import urllib.parse

from driver import DriverTestCase, Session, assert_answered_before, by_id, drive, isolated_env
from network_support import HttpsHarness

# The inflating answers' calls: a bound on the wait, not a time they take.
INFLATING_WAIT = 900


def icon_set(prefix, names=("home",), info=None):
    document = {"prefix": prefix, "width": 24, "height": 24,
                "icons": {name: {"body": f'<path d="M0 0h{i + 1}"/>'} for i, name in enumerate(names)}}
    if info is not None:
        document["info"] = info
    return document


def rows(db, sql, *args):
    with sqlite3.connect(db) as connection:
        return connection.execute(sql, args).fetchall()


class NetworkCommands(DriverTestCase):
    def setUp(self):
        super().setUp()
        self.harness = HttpsHarness()

    def tearDown(self):
        self.harness.close()
        super().tearDown()

    def drive(self, requests, network=None, **env):
        """(answer lines in order, {id: answer}), with the harness as the network."""
        env.setdefault("KEMRIT_TEST_NETWORK", network or self.harness.network_file())
        answers = drive(self.db, requests, isolated_env(self.home, self.tmp, **env))
        return answers, by_id(answers)

    def serve_mirror(self, number, prefix, document, description):
        h = self.harness
        return [{"path": h.mirror_path(number, prefix, "icons.json"), "json": document},
                {"path": h.mirror_path(number, prefix, "info.json"), "json": description}]

    def test_a_bad_prefix_is_refused_before_any_request(self):
        requests = [{"id": i, "cmd": "install", "args": {"prefix": prefix}}
                    for i, prefix in enumerate(["", "a" * 81, "Lucide", "my_set", "图标", "a/b", "lucide "])]
        requests += [{"id": 100, "cmd": "install", "args": {"prefix": 5}},
                     {"id": 101, "cmd": "install", "args": {}}]
        _, got = self.drive(requests)
        for request in requests[:-2]:
            self.assertEqual(got[request["id"]]["err"], "Invalid collection prefix", request)
        self.assertEqual(got[100]["err"],
                         "invalid args `prefix` for command `install`: invalid type: integer `5`, expected a string")
        self.assertEqual(got[101]["err"],
                         "invalid args `prefix` for command `install`: command install missing required key prefix")
        self.assertEqual(self.harness.log(), [])

    def test_every_source_failing_gives_the_repository_text(self):
        prefix = "7" * 80  # the longest prefix passes the check and is downloaded
        _, got = self.drive([{"id": 1, "cmd": "install", "args": {"prefix": prefix}}])
        self.assertEqual(got[1], {"id": 1, "err": "主源与备用源均下载失败。GitHub：下载源返回 HTTP 404"})
        h = self.harness
        self.assertEqual(h.requested_paths(), [h.mirror_path(n, prefix, "icons.json") for n in (1, 2, 3, 4)]
                         + [h.repository_path(prefix)])
        self.assertEqual(rows(self.db, "SELECT prefix FROM libraries"), [])

    def test_mirror_two_wins_and_its_description_names_the_set(self):
        prefix = "demo"
        self.harness.set_routes(
            [{"path": self.harness.mirror_path(1, prefix, "icons.json"), "status": 404}]
            + self.serve_mirror(2, prefix, icon_set(prefix, ("home", "star"), info={"name": "Old name"}),
                                {"name": "Demo Icons", "license": {"title": "MIT", "url": "https://example.com/mit"}}))
        answers, got = self.drive([{"id": 1, "cmd": "install", "args": {"prefix": prefix}}])
        self.assertEqual(answers[0][0], '{"id":1,"ok":{"count":2,"prefix":"demo"}}')
        self.assertEqual(rows(self.db, "SELECT name, license FROM libraries WHERE prefix=?", prefix),
                         [("Demo Icons", "MIT")])
        self.assertEqual(rows(self.db, "SELECT name FROM icons WHERE library=? ORDER BY name", prefix),
                         [("home",), ("star",)])

        # A second install whose download fails keeps the installed copy.
        before = rows(self.db, "SELECT id, name, body FROM icons ORDER BY id")
        self.harness.set_routes([])
        _, got = self.drive([{"id": 2, "cmd": "install", "args": {"prefix": prefix}}])
        self.assertEqual(got[2]["err"], "主源与备用源均下载失败。GitHub：下载源返回 HTTP 404")
        self.assertEqual(rows(self.db, "SELECT id, name, body FROM icons ORDER BY id"), before)
        self.assertEqual(rows(self.db, "SELECT name FROM libraries WHERE prefix=?", prefix), [("Demo Icons",)])

    def test_stalled_downloads_hold_up_no_search(self):
        # Mirror 1 never answers: each install waits out the read timeout on
        # the blocking pool, then takes mirror 2. With two scheduler workers,
        # a download waiting on a worker would keep the searches from running.
        prefix = "slow"
        self.harness.set_routes(
            [{"path": self.harness.mirror_path(1, prefix, "icons.json"), "noResponse": True}]
            + self.serve_mirror(2, prefix, icon_set(prefix), {"name": "Slow"}))
        network = self.harness.network_file(timeouts={"read": 8000})
        installs = [{"id": i, "cmd": "install", "args": {"prefix": prefix}} for i in range(8)]
        searches = [{"id": 100 + i, "cmd": "search", "args": {"query": "home", "library": None, "favorites": False,
                                                               "page": 0, "style": "all", "pageSize": 20}}
                    for i in range(4)]
        answers, got = self.drive(installs + searches, network=network, KEMRIT_WORKER_THREADS="2")
        assert_answered_before(self, answers, searches, installs)
        for request in installs:
            self.assertEqual(got[request["id"]], {"id": request["id"], "ok": {"count": 1, "prefix": prefix}})
        for request in searches:
            self.assertIn("ok", got[request["id"]])
        self.assertEqual(rows(self.db, "SELECT count(*) FROM icons WHERE library=?", prefix), [(1,)])

    def test_check_app_update_answers_key_ordered(self):
        h = self.harness
        h.set_routes([{"path": "/site/version.json", "status": 503},
                      {"path": "/site-mirror/version.json",
                       "json": {"version": " v1.0.0 ", "downloadUrl": "https://kemrit-apps.pages.dev/get?v=1",
                                "homepageUrl": "http://kemrit.vellox-labs.com/", "notes": ["新功能", 1],
                                "releasedAt": "2025-06-01"}}])
        answers, _ = self.drive([{"id": 1, "cmd": "check_app_update"}])
        with open(os.path.join(os.path.dirname(__file__), "..", "..", "VERSION"), encoding="utf-8") as version:
            current = version.read().strip()
        self.assertEqual(answers[0][0],
                         '{"id":1,"ok":{"currentVersion":"' + current + '",'
                         '"downloadUrl":"https://kemrit-apps.pages.dev/get?v=1","hasUpdate":true,'
                         '"homepageUrl":"https://kemrit.vellox-labs.com/","latestVersion":"v1.0.0",'
                         '"notes":["新功能"],"releasedAt":"2025-06-01"}}')
        self.assertEqual(h.requested_paths(), ["/site/version.json", "/site-mirror/version.json"])
        self.assertEqual({entry["userAgent"] for entry in h.log()}, {"Kemrit/" + current})

    def test_inflating_answers_end_in_errors_within_bounded_memory(self):
        # 80 KB of gzip that inflate to just under the 80 MiB cap, made of
        # empty objects or empty arrays: built as values, some 30 times that.
        cap = 83886080
        files = {}
        for name, element in (("objects", "{},"), ("arrays", "[],")):
            files[name] = os.path.join(self.dir.name, name + ".json")
            with open(files[name], "w", encoding="ascii") as out:
                out.write("[" + element * ((cap - 4) // len(element)) + "{}]")
        h = self.harness
        catalog_path = urllib.parse.urlparse(h.ready["paths"]["catalog"]).path + "/collections"
        routes = [{"path": catalog_path, "bodyFile": files["objects"], "encoding": "gzip"},
                  {"path": h.repository_path("demo"), "bodyFile": files["arrays"], "encoding": "gzip"}]
        routes += [{"path": h.mirror_path(n, "demo", "icons.json"), "bodyFile": files["objects"], "encoding": "gzip"}
                   for n in (1, 2, 3, 4)]
        h.set_routes(routes)
        invalid = "下载源返回了无效或不完整的 JSON 数据"
        every_source = "主源与备用源均下载失败。GitHub：" + invalid

        session = Session(self.db, isolated_env(self.home, self.tmp, KEMRIT_TEST_NETWORK=h.network_file()))
        try:
            session.ready()

            def limit_growth(mib):
                """Lets the driver's address space grow by `mib` from now on."""
                with open(f"/proc/{session.proc.pid}/status", encoding="ascii") as status:
                    size_kib = next(int(line.split()[1]) for line in status if line.startswith("VmSize:"))
                resource.prlimit(session.proc.pid, resource.RLIMIT_AS,
                                 (size_kib * 1024 + mib * 1048576, resource.RLIM_INFINITY))

            # Room for the body and four times it: the answers are refused as
            # invalid, long before they could take gigabytes.
            # Each parses up to 80 MiB per source, which under the sanitizers
            # on a loaded machine takes minutes: the answer is waited for longer.
            limit_growth(1024)
            self.assertEqual(session.call("catalog", timeout=INFLATING_WAIT), ("err", invalid))
            self.assertEqual(session.call("install", {"prefix": "demo"}, timeout=INFLATING_WAIT), ("err", every_source))
            self.assertEqual(session.call("check_library_update", {"prefix": "demo"}, timeout=INFLATING_WAIT),
                             ("err", every_source))

            # Less room than the parse may take: memory runs out inside the
            # commands, which answer with an error all the same. (Under
            # AddressSanitizer, running out of memory is its own fatal report.)
            with open(f"/proc/{session.proc.pid}/maps", encoding="utf-8") as maps:
                sanitized = "libasan" in maps.read()
            if not sanitized:
                limit_growth(120)
                for cmd, args in (("catalog", {}), ("install", {"prefix": "demo"})):
                    outcome, text = session.call(cmd, args)
                    self.assertEqual(outcome, "err", (cmd, text))
                resource.prlimit(session.proc.pid, resource.RLIMIT_AS,
                                 (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
            self.assertEqual(session.call("libraries")[0], "ok")
        finally:
            try:
                session.close()
            finally:
                if session.proc.poll() is None:  # hung: nothing may outlive the test
                    session.proc.kill()
                    session.proc.wait()
        self.assertEqual(session.proc.returncode, 0, session.proc.stderr)
        self.assertEqual(rows(self.db, "SELECT count(*) FROM libraries WHERE prefix='demo'"), [(0,)])


if __name__ == "__main__":
    unittest.main()
