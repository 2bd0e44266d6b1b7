"""Backups while other programs use the database: MCP servers searching
during restores, a writer holding the write lock, and the process killed in
the middle of a restore or an export. The user's data is always the old
content or the new one, whole."""
import glob
import json
import os
import sqlite3
import subprocess
import tempfile
import threading
import time
import unittest

from driver import Session, isolated_env
from mcp_support import VELLOX, server_env
from test_driver_backup import document, file_bytes, install, rows

BULK_BODY = "<path d='" + "M1 2h3v4z" * 110 + "'/>"  # about 1 KB


def add_bulk_icons(db, library, count):
    """Many icons straight into the table (no full-text rows): size, quickly."""
    conn = sqlite3.connect(db, isolation_level=None)
    try:
        conn.execute("BEGIN")
        conn.executemany("INSERT INTO icons(library,name,body,width,height) VALUES(?,?,?,24,24)",
                         ((library, f"bulk-{i}", BULK_BODY + str(i)) for i in range(count)))
        conn.execute("COMMIT")
    finally:
        conn.close()


def staging_files(folder):
    return glob.glob(os.path.join(folder, ".kemrit-restore-*"))


def wait_for(condition, what, limit=300):
    """Polls a condition the program's own files show; fails after `limit` s."""
    deadline = time.monotonic() + limit
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(f"never happened: {what}")
        time.sleep(0.001)


class Searcher:
    """One `vellox --mcp` process searching the set until told to stop."""

    def __init__(self, db, stop):
        self.proc = subprocess.Popen([VELLOX, "--mcp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=server_env(db))
        self.stop, self.totals, self.problems, self.calls = stop, set(), [], 0
        self.thread = threading.Thread(target=self.run)
        self.thread.start()

    def run(self):
        while not self.stop.is_set() or self.calls < 20:
            request = {"jsonrpc": "2.0", "id": self.calls, "method": "tools/call",
                       "params": {"name": "search_icons", "arguments": {"query": "signal", "library": "concur"}}}
            self.proc.stdin.write((json.dumps(request) + "\n").encode())
            self.proc.stdin.flush()
            line = self.proc.stdout.readline()
            self.calls += 1
            if not line:
                self.problems.append("server ended")
                return
            result = json.loads(line).get("result", {})
            if result.get("isError"):
                self.problems.append(result)
            else:
                self.totals.add(json.loads(result["content"][0]["text"])["total"])

    def finish(self):
        self.thread.join(timeout=300)
        self.proc.stdin.close()
        status = self.proc.wait(timeout=60)
        self.proc.stdout.close()
        err = self.proc.stderr.read()
        self.proc.stderr.close()
        return status, err


class BackupConcurrency(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="kemrit-backup-concurrency-")
        self.root = self.dir.name
        home = os.path.join(self.root, "home")
        os.makedirs(home)
        self.env = isolated_env(home, self.root)
        self.live = os.path.join(self.root, "icons.sqlite")

    def tearDown(self):
        self.dir.cleanup()

    def path(self, name):
        return os.path.join(self.root, name)

    def session(self):
        s = Session(self.live, env=self.env)
        self.addCleanup(s.close)
        s.ready()
        return s

    def test_searches_during_restores_see_the_old_content_or_the_new(self):
        install(self.live, document("concur", 300), self.root)
        newer = self.path("newer.sqlite")
        install(newer, document("concur", 500), self.root)
        # Current, yet without tables that the schema set-up makes (the search
        # reads icon_aliases in a file of this version).
        bare = self.path("bare.sqlite")
        install(bare, document("concur", 400), self.root)
        conn = sqlite3.connect(bare, isolation_level=None)
        for table in ("icon_aliases", "recent_icons", "library_usage", "removed_libraries", "search_terms"):
            conn.execute(f"DROP TABLE {table}")
        conn.close()
        s = self.session()
        older = self.path("older.sqlite")
        self.assertEqual(s.call("export_backup", {"destPath": older}), ("ok", None))

        stop = threading.Event()
        searchers = [Searcher(self.live, stop) for _ in range(3)]
        try:
            for round_ in range(9):
                source = (newer, bare, older)[round_ % 3]
                self.assertEqual(s.call("restore_backup", {"srcPath": source}), ("ok", None))
        finally:
            stop.set()
            endings = [searcher.finish() for searcher in searchers]
        for searcher, ending in zip(searchers, endings):
            self.assertEqual(ending, (0, b""))
            self.assertEqual(searcher.problems[:3], [])
            self.assertLessEqual(searcher.totals, {300, 400, 500})
        self.assertEqual(rows(self.live, "SELECT count(*) FROM icons"), [(300,)])
        self.assertEqual(rows(self.live, "PRAGMA integrity_check"), [("ok",)])

    def test_a_writer_holding_the_lock_delays_the_restore_which_then_succeeds(self):
        install(self.live, document("older", 10), self.root)
        newer = self.path("newer.sqlite")
        install(newer, document("newer", 20), self.root)
        s = self.session()
        writer = sqlite3.connect(self.live, isolation_level=None)
        self.addCleanup(writer.close)
        writer.execute("BEGIN IMMEDIATE")
        writer.execute("INSERT INTO projects(name) VALUES('written meanwhile')")
        sent = s.send("restore_backup", {"srcPath": newer})
        self.assertIsNone(s.answer(timeout=2), "answered while another writer held the lock")
        writer.execute("COMMIT")
        self.assertEqual(s.answer(), {"id": sent, "ok": None})
        self.assertEqual(rows(self.live, "SELECT prefix, count FROM libraries"), [("newer", 20)])
        self.assertEqual(rows(self.live, "SELECT count(*) FROM projects"), [(0,)])

    def test_killed_in_the_middle_of_a_restore_the_content_is_old_or_new(self):
        install(self.live, document("older", 10), self.root)
        add_bulk_icons(self.live, "older", 15000)
        newer = self.path("newer.sqlite")
        install(newer, document("newer", 10), self.root)
        add_bulk_icons(newer, "newer", 60000)
        s = self.session()
        s.send("restore_backup", {"srcPath": newer})
        wal = self.live + "-wal"
        # The new pages are going into the log: the restore is under way.
        wait_for(lambda: os.path.exists(wal) and os.path.getsize(wal) > 8 << 20, "the restore writes")
        s.kill()
        self.assertEqual(rows(self.live, "PRAGMA integrity_check"), [("ok",)])
        content = rows(self.live, "SELECT prefix, (SELECT count(*) FROM icons) FROM libraries")
        self.assertIn(content, ([("older", 15010)], [("newer", 60010)]))

        # The killed restore's staging file, as large as the backup, goes
        # with the next restore.
        self.assertNotEqual(staging_files(self.root), [])
        small = self.path("small.sqlite")
        install(small, document("small", 5), self.root)
        again = self.session()
        self.assertEqual(again.call("restore_backup", {"srcPath": small}), ("ok", None))
        self.assertEqual(staging_files(self.root), [])

    def test_a_restore_leaves_the_staging_file_of_one_running_in_another_process(self):
        install(self.live, document("older", 10), self.root)
        large = self.path("large.sqlite")
        install(large, document("large", 10), self.root)
        add_bulk_icons(large, "large", 60000)
        small = self.path("small.sqlite")
        install(small, document("small", 5), self.root)
        first, second = self.session(), self.session()
        sent = first.send("restore_backup", {"srcPath": large})

        def staging():
            return any(os.path.getsize(p) > 8 << 20 for p in staging_files(self.root) if os.path.exists(p))
        wait_for(staging, "the first restore stages its copy")
        self.assertEqual(second.call("restore_backup", {"srcPath": small}), ("ok", None))
        self.assertEqual(first.answer(), {"id": sent, "ok": None})
        # The first answered last, with its whole backup.
        self.assertEqual(rows(self.live, "SELECT prefix, (SELECT count(*) FROM icons) FROM libraries"),
                         [("large", 60010)])
        self.assertEqual(staging_files(self.root), [])

    def test_killed_in_the_middle_of_an_export_the_old_backup_stays(self):
        install(self.live, document("large", 10), self.root)
        add_bulk_icons(self.live, "large", 60000)
        dest = self.path("backup.sqlite")
        install(dest, document("older", 5), self.root)
        kept = file_bytes(dest)
        s = self.session()
        s.send("export_backup", {"destPath": dest})

        def writing():
            return any(os.path.getsize(p) > 8 << 20 for p in glob.glob(self.path(".kemrit-backup-*")))
        wait_for(writing, "the export writes")
        s.kill()
        self.assertEqual(file_bytes(dest), kept)
        self.assertEqual(rows(dest, "SELECT prefix FROM libraries"), [("older",)])


if __name__ == "__main__":
    unittest.main()
