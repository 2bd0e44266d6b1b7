"""Backups and stored preferences through the headless driver: what an export
writes and what it refuses, what a restore accepts, and that a refused or
failed one leaves the user's files byte for byte as they were."""
import glob
import json
import os
import re
import sqlite3
import subprocess
import tempfile
import unittest
import urllib.parse

from driver import Session, drive, isolated_env

TOOL = os.path.join(os.environ["KEMRIT_BUILD_DIR"], "kemrit-dbtool")
CANNOT_REPLACE = "无法覆盖目标文件："
LIVE_REFUSED = CANNOT_REPLACE + "不能覆盖正在使用的数据库"
NOT_SQLITE = "所选文件不是有效的 SQLite 备份文件"
NO_STRUCTURE = "备份文件缺少Kemrit数据结构"
NOT_KEMRIT = "所选文件不是Kemrit的数据备份"
NEWER = "该备份来自更新版本的Kemrit，请升级后再恢复"


def document(prefix, count, name="Set"):
    return {"prefix": prefix, "info": {"name": name, "license": {"title": "MIT", "url": ""}},
            "width": 24, "height": 24,
            "icons": {f"signal-{i}": {"body": f'<path d="M{i} 0h{i % 7}v1z"/>'} for i in range(count)}}


def install(db, doc, folder):
    path = os.path.join(folder, doc["prefix"] + ".json")
    with open(path, "w") as out:
        json.dump(doc, out)
    subprocess.run([TOOL, db, "install", path], check=True, capture_output=True, timeout=120)


def sql(db, *statements):
    conn = sqlite3.connect(db, isolation_level=None)
    try:
        for statement in statements:
            conn.execute(statement)
    finally:
        conn.close()


def rows(db, query):
    conn = sqlite3.connect(f"file:{urllib.parse.quote(db)}?mode=ro", uri=True)
    try:
        return conn.execute(query).fetchall()
    finally:
        conn.close()


def content(db):
    """Every table's name and rows (the full-text shadow tables included)."""
    tables = [name for (name,) in rows(db, "SELECT name FROM sqlite_master WHERE type='table' "
                                           "AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name")]
    return {table: sorted(rows(db, f'SELECT * FROM "{table}"'), key=repr) for table in tables}


def file_bytes(*paths):
    out = {}
    for path in paths:
        if os.path.exists(path):
            with open(path, "rb") as f:
                out[path] = f.read()
    return out


def schema(db):
    return rows(db, "SELECT type, name, sql FROM sqlite_master ORDER BY type, name")


def leftovers(*folders):
    """Temporary files; the lock file of restores stays by design."""
    return [p for folder in folders for p in glob.glob(os.path.join(folder, ".kemrit-*"))
            if os.path.basename(p) != ".kemrit-restore.lock"]


class Backups(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="kemrit-backup-")
        self.root = self.dir.name
        self.home = os.path.join(self.root, "home")
        os.makedirs(self.home)
        self.env = isolated_env(self.home, self.root)
        self.live = os.path.join(self.root, "icons.sqlite")
        install(self.live, document("tools", 40, "Tools"), self.root)

    def tearDown(self):
        self.dir.cleanup()

    def path(self, *parts):
        return os.path.join(self.root, *parts)

    def session(self, **kwargs):
        s = Session(self.live, env=self.env, **kwargs)
        self.addCleanup(s.close)
        return s

    def backup_with(self, name, doc, *statements):
        """A Kemrit database made as the program makes one, then changed."""
        path = self.path(name)
        install(path, doc, self.root)
        sql(path, *statements)
        return path


class Preferences(Backups):
    def test_saving_keeps_other_keys_and_a_bad_map_stores_nothing(self):
        s = self.session()
        self.assertEqual(s.call("load_app_prefs"), ("ok", {}))
        self.assertEqual(rows(self.live, "SELECT sql FROM sqlite_master WHERE name='app_prefs'"),
                         [("CREATE TABLE app_prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL)",)])
        self.assertEqual(s.call("save_app_prefs", {"prefs": {"a": "0", "b": "2"}}), ("ok", None))
        self.assertEqual(s.call("save_app_prefs", {"prefs": {"a": "1"}}), ("ok", None))
        bad = [
            ({"prefs": {"c": "3", "d": 4}}, "invalid type: integer `4`, expected a string"),
            ({"prefs": {"c": None}}, "invalid type: null, expected a string"),
            ({"prefs": [["c", "3"]]}, "invalid type: sequence, expected a map"),
            ({"prefs": "c=3"}, 'invalid type: string "c=3", expected a map'),
            ({}, "command save_app_prefs missing required key prefs"),
        ]
        for args, text in bad:
            self.assertEqual(s.call("save_app_prefs", args),
                             ("err", f"invalid args `prefs` for command `save_app_prefs`: {text}"), args)
        self.assertEqual(s.call("load_app_prefs"), ("ok", {"a": "1", "b": "2"}))
        # Any key is stored as it is, the empty one included.
        self.assertEqual(s.call("save_app_prefs", {"prefs": {"": "", "语言": "zh\n\"x\""}}), ("ok", None))
        self.assertEqual(s.call("load_app_prefs"), ("ok", {"a": "1", "b": "2", "": "", "语言": "zh\n\"x\""}))


class Export(Backups):
    def test_the_file_holds_every_table_and_replaces_what_was_there(self):
        s = self.session()
        self.assertEqual(s.call("save_app_prefs", {"prefs": {"kemrit-order": "[\"tools\"]"}}), ("ok", None))
        self.assertEqual(s.call("project_create", {"name": "Site"}), ("ok", 1))
        # Tables that other parts of the program create on first use.
        sql(self.live, "CREATE TABLE IF NOT EXISTS illustration_favorites(id TEXT PRIMARY KEY)",
            "INSERT INTO illustration_favorites VALUES('pack/one')",
            "CREATE TABLE IF NOT EXISTS hidden_illustrations(id TEXT PRIMARY KEY)",
            "INSERT INTO hidden_illustrations VALUES('pack/two')")
        old_file = self.path("old.sqlite")
        with open(old_file, "wb") as f:
            f.write(b"an older backup")
        link_target = self.path("target.txt")
        with open(link_target, "wb") as f:
            f.write(b"not to be touched")
        linked = self.path("linked.sqlite")
        os.symlink(link_target, linked)

        for dest in (self.path("new.sqlite"), old_file, linked):
            self.assertEqual(s.call("export_backup", {"destPath": dest}), ("ok", None), dest)
            self.assertFalse(os.path.islink(dest))
            self.assertEqual(content(dest), content(self.live), dest)
            self.assertEqual(rows(dest, "PRAGMA integrity_check"), [("ok",)])
        self.assertIn("app_prefs", content(self.path("new.sqlite")))
        self.assertIn("illustration_favorites", content(self.path("new.sqlite")))
        self.assertEqual(file_bytes(link_target), {link_target: b"not to be touched"})
        self.assertEqual(leftovers(self.root), [])

    def test_refusals_leave_the_live_file_and_the_destination_alone(self):
        os.makedirs(self.path("x"))
        os.makedirs(self.path("folder"))
        os.symlink(self.live, self.path("link-to-live.sqlite"))
        os.link(self.live, self.path("hard-link.sqlite"))
        os.symlink(self.root, self.path("link-to-folder"))
        os.mkfifo(self.path("pipe"))
        s = self.session()
        s.ready()
        before = file_bytes(self.live, self.live + "-wal", self.live + "-shm")
        cases = [
            (self.live, LIVE_REFUSED),
            (self.path("x", "..", "icons.sqlite"), LIVE_REFUSED),
            (self.path("link-to-live.sqlite"), LIVE_REFUSED),
            (self.path("hard-link.sqlite"), LIVE_REFUSED),
            (self.path("link-to-folder", "icons.sqlite"), LIVE_REFUSED),
            (self.live + "-wal", LIVE_REFUSED),
            (self.live + "-journal", LIVE_REFUSED),
            (self.path("folder"), CANNOT_REPLACE + "Is a directory (os error 21)"),
            (self.path("pipe"), CANNOT_REPLACE + "not a regular file"),
            ("", "无效的备份路径"),
            (self.path("nul\u0000.sqlite"), "无效的备份路径"),
            (self.path("x") + "/", "无效的备份路径"),
        ]
        for dest, text in cases:
            self.assertEqual(s.call("export_backup", {"destPath": dest}), ("err", text), dest)
        missing = s.call("export_backup", {"destPath": self.path("no-such-folder", "b.sqlite")})
        self.assertEqual(missing, ("err", "导出备份失败：No such file or directory (os error 2)"))
        s.close()
        self.assertEqual(file_bytes(self.live, self.live + "-wal", self.live + "-shm"), before)
        self.assertTrue(os.path.isdir(self.path("folder")))
        self.assertEqual(leftovers(self.root, self.path("x")), [])

    def test_a_relative_name_beginning_with_file_is_a_file_in_the_working_folder(self):
        # SQLite would read "file:…" as a URI: mode=memory writes nothing and succeeds.
        work = self.path("work")
        os.makedirs(work)
        s = self.session(cwd=work)
        self.assertEqual(s.call("export_backup", {"destPath": "file:b.sqlite?mode=memory"}), ("ok", None))
        written = os.path.join(work, "file:b.sqlite?mode=memory")
        self.assertEqual(content(written), content(self.live))

    def test_a_failed_export_keeps_the_old_destination(self):
        dest = self.path("kept.sqlite")
        install(dest, document("older", 3), self.root)
        kept = file_bytes(dest)
        s = self.session()
        s.ready()
        # The live file damaged after the start: every page after the first.
        size = os.path.getsize(self.live)
        with open(self.live, "r+b") as f:
            f.seek(4096)
            f.write(os.urandom(size - 4096))
        outcome, text = s.call("export_backup", {"destPath": dest})
        self.assertEqual(outcome, "err")
        self.assertTrue(text.startswith("导出备份失败："), text)
        self.assertEqual(file_bytes(dest), kept)
        self.assertEqual(leftovers(self.root), [])


class Restore(Backups):
    def hold_live_open(self):
        """Another program's connection with commits still in the live "-wal"."""
        conn = sqlite3.connect(self.live, isolation_level=None)
        conn.execute("PRAGMA wal_autocheckpoint=0")
        conn.execute("INSERT INTO projects(name) VALUES('only in the log')")
        self.addCleanup(conn.close)
        self.assertGreater(os.path.getsize(self.live + "-wal"), 0)
        return conn

    def test_a_refused_backup_changes_nothing(self):
        good = self.backup_with("good.sqlite", document("newer", 30))
        with open(good, "rb") as f:
            image = f.read()
        noisy = bytearray(image)
        middle = len(image) // 2
        noisy[middle:middle + 8192] = os.urandom(8192)
        fixtures = {
            "text.sqlite": b"name,value\nnot,a database\n" * 100,
            "truncated.sqlite": image[:len(image) // 2],
            "noise.sqlite": bytes(noisy),
        }
        for name, data in fixtures.items():
            with open(self.path(name), "wb") as f:
                f.write(data)
        sql(self.path("icons-alone.sqlite"),
            "CREATE TABLE icons(id INTEGER PRIMARY KEY,library TEXT,name TEXT,body TEXT,width INT,height INT,favorite INT)")
        sql(self.path("columns.sqlite"), "CREATE TABLE icons(id INTEGER PRIMARY KEY,name TEXT,body TEXT)",
            "CREATE TABLE libraries(prefix TEXT PRIMARY KEY,name TEXT)")
        self.backup_with("no-count.sqlite", document("c", 2), "ALTER TABLE libraries DROP COLUMN count")
        self.backup_with("newer.sqlite", document("n", 2), "PRAGMA user_version=42")
        cases = [
            ("missing.sqlite", "备份文件不存在"),
            ("", "备份文件不存在"),
            ("text.sqlite", NO_STRUCTURE),
            ("icons-alone.sqlite", NOT_KEMRIT),
            ("truncated.sqlite", NO_STRUCTURE),
            ("noise.sqlite", NOT_SQLITE),
            ("columns.sqlite", NOT_KEMRIT),
            ("no-count.sqlite", NOT_KEMRIT),
            ("newer.sqlite", NEWER),
            (".", NOT_SQLITE),
            ("pipe", NOT_SQLITE),
        ]
        os.mkfifo(self.path("pipe"))
        self.hold_live_open()
        s = self.session()
        s.ready()
        side_files = (self.live, self.live + "-wal", self.live + "-shm")
        before = file_bytes(*side_files)
        self.assertEqual(len(before), 3)
        for name, text in cases:
            source = self.path(name) if name else ""
            self.assertEqual(s.call("restore_backup", {"srcPath": source}), ("err", text), name)
            self.assertEqual(file_bytes(*side_files), before, name)
        self.assertEqual(leftovers(self.root), [])

    def test_the_live_file_restored_onto_itself_stays_intact(self):
        os.symlink(self.live, self.path("link.sqlite"))
        s = self.session()
        s.ready()
        before = content(self.live)
        for source in (self.live, self.path("link.sqlite")):
            self.assertEqual(s.call("restore_backup", {"srcPath": source}), ("ok", None))
            self.assertEqual(content(self.live), before)
            self.assertEqual(rows(self.live, "PRAGMA integrity_check"), [("ok",)])

    def test_older_versions_other_page_sizes_and_write_ahead_logs_restore_completely(self):
        v4 = self.backup_with("v4.sqlite", document("four", 25),
                              "INSERT INTO projects(name) VALUES('from v4')", "DELETE FROM icons_fts",
                              "PRAGMA user_version=4")
        small_pages = self.path("1024.sqlite")
        sql(small_pages, "PRAGMA page_size=1024", "CREATE TABLE first(x)")
        install(small_pages, document("small", 25), self.root)
        sql(small_pages, "DROP TABLE first")
        wal = self.backup_with("wal.sqlite", document("logged", 25))
        conn = sqlite3.connect(wal, isolation_level=None)
        conn.execute("PRAGMA wal_autocheckpoint=0")
        conn.execute("CREATE TABLE IF NOT EXISTS app_prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL)")
        conn.execute("INSERT INTO app_prefs VALUES('kemrit-language','en')")
        conn.execute("UPDATE icons SET favorite=1 WHERE name='signal-3'")
        self.addCleanup(conn.close)
        empty = self.path("empty.sqlite")
        sql(empty, "CREATE TABLE libraries(prefix TEXT PRIMARY KEY,name TEXT NOT NULL,license TEXT NOT NULL,"
                   "url TEXT NOT NULL,count INTEGER NOT NULL)",
            "CREATE TABLE icons(id INTEGER PRIMARY KEY,library TEXT NOT NULL,name TEXT NOT NULL,body TEXT NOT NULL,"
            "width INTEGER NOT NULL,height INTEGER NOT NULL,favorite INTEGER NOT NULL DEFAULT 0)")

        s = self.session()
        for source, prefix, found in ((v4, "four", 25), (small_pages, "small", 25), (wal, "logged", 25),
                                      (empty, None, 0)):
            self.assertEqual(s.call("restore_backup", {"srcPath": source}), ("ok", None), source)
            self.assertEqual(rows(self.live, "PRAGMA user_version"), [(9,)], source)
            self.assertEqual(rows(self.live, "PRAGMA page_size"), [(4096,)], source)
            self.assertEqual(rows(self.live, "PRAGMA journal_mode"), [("wal",)], source)
            self.assertEqual(rows(self.live, "PRAGMA integrity_check"), [("ok",)], source)
            self.assertEqual(rows(self.live, "SELECT prefix FROM libraries"), [(prefix,)] if prefix else [])
            outcome, result = s.call("search", {"query": "signal", "library": None, "favorites": False, "page": 0,
                                                "style": "all", "pageSize": 100})
            self.assertEqual((outcome, result["total"]), ("ok", found), source)
        self.assertEqual(leftovers(self.root), [])

        # The newest restore's content: the v4 project came and went with its backup.
        s.call("restore_backup", {"srcPath": wal})
        self.assertEqual(s.call("load_app_prefs"), ("ok", {"kemrit-language": "en"}))
        self.assertEqual(rows(self.live, "SELECT name FROM icons WHERE favorite=1"), [("signal-3",)])
        s.call("restore_backup", {"srcPath": v4})
        self.assertEqual(s.call("project_list"), ("ok", [{"id": 1, "name": "from v4"}]))
        self.assertEqual(s.call("load_app_prefs"), ("ok", {}))


# Backups changed as a hostile file would be: (label, statements on a Kemrit
# file holding the set "saved" of 30 icons, the answer's error or None). A
# restore takes only the rows of the application's tables, into tables it
# makes itself; whatever else the backup defines stays behind.
WIPE_ON_INSERT = ("CREATE TRIGGER wipe AFTER INSERT ON projects BEGIN DELETE FROM icons; "
                  "DELETE FROM libraries; END")
DROP_STYLE = ("DROP INDEX icons_style_library_name", "DROP INDEX icons_search_row",
              "DROP INDEX icons_name_library", "ALTER TABLE icons DROP COLUMN style")
ICON_COLUMNS = ("id INTEGER PRIMARY KEY,library TEXT NOT NULL,name TEXT NOT NULL,body TEXT NOT NULL,"
                "width INTEGER NOT NULL,height INTEGER NOT NULL,favorite INTEGER NOT NULL DEFAULT 0,"
                "style TEXT NOT NULL DEFAULT 'line'")


def redefine(table, definition, columns="*", insert_columns=""):
    """The table made again with another definition and its old rows."""
    return (f"CREATE TABLE redefined{definition}",
            f"INSERT INTO redefined{insert_columns} SELECT {columns} FROM {table}",
            f"DROP TABLE {table}", f"ALTER TABLE redefined RENAME TO {table}")


ICONS_WITH_CASCADE = redefine(
    "icons", "(id INTEGER PRIMARY KEY,library TEXT NOT NULL REFERENCES projects(name) ON DELETE CASCADE,"
    "name TEXT NOT NULL,body TEXT NOT NULL,width INTEGER NOT NULL,height INTEGER NOT NULL,"
    "favorite INTEGER NOT NULL DEFAULT 0,style TEXT NOT NULL DEFAULT 'line',UNIQUE(library,name))")
SHAPES = [
    ("a table named like a schema index",
     ("DROP INDEX icons_favorite", "CREATE TABLE icons_favorite(x)"), None),
    ("a table named like a migration index",
     ("DROP INDEX icons_style_library_name", "CREATE TABLE icons_style_library_name(x)"), None),
    ("icons without style", DROP_STYLE, NOT_KEMRIT),
    ("app_prefs a view", ("CREATE VIEW app_prefs AS SELECT 'k' AS key, 'v' AS value",), None),
    ("a trigger that wipes the icons", (WIPE_ON_INSERT,), None),
    ("whole tables missing",
     ("DROP TABLE icon_aliases", "DROP TABLE recent_icons", "DROP TABLE library_usage",
      "DROP TABLE removed_libraries", "DROP TABLE project_assets", "DROP TABLE projects",
      "DROP TABLE icons_vocab", "DROP TABLE search_terms"), None),
    ("the full-text index missing", ("DROP TABLE icons_vocab", "DROP TABLE icons_fts"), None),
    ("an extra index", ("CREATE UNIQUE INDEX one_project ON projects(id>0)",
                        "CREATE INDEX by_body ON icons(body)"), None),
    ("a schema index under another statement",
     ("DROP INDEX icons_favorite", "CREATE UNIQUE INDEX icons_favorite ON projects(id>0)"), None),
    ("an extra table, left behind", ("CREATE TABLE notes(x)", "INSERT INTO notes VALUES('kept')"), None),
    ("projects a view",
     ("DROP TABLE project_assets", "DROP TABLE projects", "CREATE VIEW projects AS SELECT 1 AS id, 'x' AS name"),
     None),
    ("projects a virtual table",
     ("DROP TABLE project_assets", "DROP TABLE projects", "CREATE VIRTUAL TABLE projects USING fts5(name)"),
     NOT_KEMRIT),
    ("icons_fts a plain table", ("DROP TABLE icons_fts", "CREATE TABLE icons_fts(name,keywords)"), None),
    ("icons_fts another virtual table",
     ("DROP TABLE icons_fts", "CREATE VIRTUAL TABLE icons_fts USING fts5(name,keywords,content='')"), None),
    ("icons whose rows a project's deletion cascades to", ICONS_WITH_CASCADE, None),
    ("a table that keeps icons from being deleted",
     ("CREATE TABLE pins(icon INTEGER REFERENCES icons(id) ON DELETE RESTRICT)",
      "INSERT INTO pins SELECT id FROM icons"), None),
    ("a migrated version 1 with hostile triggers",
     (WIPE_ON_INSERT, "CREATE TRIGGER on_migrate AFTER UPDATE ON icons BEGIN DELETE FROM libraries; END",
      "DELETE FROM icons_fts", "DROP TABLE search_terms", "PRAGMA user_version=1"), None),
    # Definitions that broke the commands once restored as they were.
    ("icons STRICT with body BLOB",
     redefine("icons", f"({ICON_COLUMNS.replace('body TEXT', 'body BLOB')},UNIQUE(library,name)) STRICT",
              "id,library,name,CAST(body AS BLOB),width,height,favorite,style"), NOT_KEMRIT),
    ("libraries STRICT with count TEXT",
     redefine("libraries", "(prefix TEXT PRIMARY KEY,name TEXT NOT NULL,license TEXT NOT NULL,url TEXT NOT NULL,"
                           "count TEXT NOT NULL) STRICT"), None),
    ("icons with CHECK(favorite=0)", redefine("icons", f"({ICON_COLUMNS},CHECK(favorite=0))"), None),
    ("icons with CHECK against a set's prefix",
     redefine("icons", f"({ICON_COLUMNS},CHECK(library NOT IN ('eva')))"), None),
    ("icons with an extra NOT NULL column without a default",
     redefine("icons", f"({ICON_COLUMNS},extra TEXT NOT NULL)", "*,'x'"), None),
    ("icons and projects WITHOUT ROWID",
     redefine("icons", f"({ICON_COLUMNS}) WITHOUT ROWID")
     + redefine("projects", "(id INTEGER PRIMARY KEY,name TEXT NOT NULL UNIQUE) WITHOUT ROWID"), None),
    ("icons with AUTOINCREMENT at its last id",
     redefine("icons", f"({ICON_COLUMNS.replace('PRIMARY KEY', 'PRIMARY KEY AUTOINCREMENT')})")
     + ("UPDATE sqlite_sequence SET seq=9223372036854775807 WHERE name='icons'",), None),
    ("icons with a large default blob column",
     redefine("icons", f"({ICON_COLUMNS},pad BLOB DEFAULT (zeroblob(200000)))", "*",
              "(id,library,name,body,width,height,favorite,style)"), None),
    ("2,000 extra empty tables", tuple(f"CREATE TABLE extra_{i}(x)" for i in range(2000)), None),
    ("app_prefs with other columns",
     ("CREATE TABLE app_prefs(k TEXT, v TEXT)", "INSERT INTO app_prefs VALUES('kemrit-language','en')"),
     NOT_KEMRIT),
    ("app_prefs with an extra NOT NULL column",
     ("CREATE TABLE app_prefs(key TEXT PRIMARY KEY, value TEXT NOT NULL, extra TEXT NOT NULL)",
      "INSERT INTO app_prefs VALUES('kemrit-language','en','x')"), None),
    ("illustration_favorites with other columns",
     ("CREATE TABLE illustration_favorites(x INTEGER)", "INSERT INTO illustration_favorites VALUES(1)"),
     NOT_KEMRIT),
    # Derived search data the backup carries is never taken.
    ("the full-text rows emptied", ("DELETE FROM icons_fts",), None),
    ("the stored term list changed", ("UPDATE search_terms SET terms=CAST('zz'||char(10) AS BLOB)",), None),
]

BUILT_IN = os.path.join(os.environ["KEMRIT_SOURCE_DIR"], "data", "icon-sets", "eva.json")


def search_args(query, library=None, favorites=False, page_size=5):
    return {"query": query, "library": library, "favorites": favorites, "page": 0, "style": "all",
            "pageSize": page_size}


class RestoreShapes(Backups):
    def test_every_shape_is_refused_or_restored_into_working_data(self):
        fresh = self.path("fresh.sqlite")
        install(fresh, document("fresh", 1), self.root)
        own_schema = self.schema_with_first_use_tables(fresh)
        for row, (label, statements, error) in enumerate(SHAPES):
            with self.subTest(label):
                backup = self.backup_with(f"shape-{row}.sqlite", document("saved", 30), *statements)
                folder = self.path(f"live-{row}")
                os.makedirs(folder)
                live = os.path.join(folder, "icons.sqlite")
                install(live, document("tools", 40, "Tools"), self.root)
                self.check_shape(live, backup, error, own_schema)

    def schema_with_first_use_tables(self, db):
        """The schema once the commands that make tables on first use have run."""
        s = Session(db, env=self.env)
        self.addCleanup(s.close)
        for command in ("load_app_prefs", "illustration_favorites", "hidden_illustrations"):
            self.assertEqual(s.call(command)[0], "ok", command)
        s.close()
        return schema(db)

    def check_shape(self, live, backup, error, own_schema):
        s = Session(live, env=self.env)
        self.addCleanup(s.close)
        self.assertEqual(s.call("save_app_prefs", {"prefs": {"kemrit-language": "en"}}), ("ok", None))
        before = file_bytes(live, live + "-wal")
        outcome = s.call("restore_backup", {"srcPath": backup})
        self.assertEqual(leftovers(os.path.dirname(live)), [])
        if error:
            self.assertEqual(outcome, ("err", error))
            self.assertEqual(file_bytes(live, live + "-wal"), before)
        else:
            self.assertEqual(outcome, ("ok", None))
            self.assertEqual(rows(live, "PRAGMA user_version"), [(9,)])
            self.assertEqual(rows(live, "PRAGMA integrity_check"), [("ok",)])
        s.close()
        # Every table, index and trigger is the application's own, nothing else.
        self.assertEqual(self.schema_with_first_use_tables(live), own_schema)

        # The data works afterwards, also for a program started on it.
        prefix, count = ("tools", 40) if error else ("saved", 30)
        s = Session(live, env=self.env)
        self.addCleanup(s.close)
        outcome, libraries = s.call("libraries")
        self.assertEqual((outcome, [(entry["prefix"], entry["count"]) for entry in libraries]),
                         ("ok", [(prefix, count)]))
        outcome, found = s.call("search", search_args("signal-7", prefix, page_size=100))
        self.assertEqual(outcome, "ok")
        icon = next(item["id"] for item in found["items"] if item["name"] == "signal-7")
        # A misspelt word, through the vocabulary of the full-text rows.
        outcome, found = s.call("search", search_args("signl", prefix))
        self.assertEqual((outcome, found["total"]), ("ok", count))
        self.assertEqual(s.call("favorite", {"id": icon, "value": True}), ("ok", None))
        outcome, found = s.call("search", search_args("", prefix, favorites=True))
        self.assertEqual((outcome, [item["id"] for item in found["items"]]), ("ok", [icon]))
        for name in ("first", "second"):
            self.assertEqual(s.call("project_create", {"name": name})[0], "ok", name)
        self.assertEqual(s.call("illustration_favorite", {"id": "pack/one", "value": True}), ("ok", None))
        self.assertEqual(s.call("illustration_favorites"), ("ok", ["pack/one"]))
        self.assertEqual(s.call("save_app_prefs", {"prefs": {"kemrit-theme": "dark"}}), ("ok", None))
        outcome, prefs = s.call("load_app_prefs")
        self.assertEqual((outcome, prefs.get("kemrit-theme")), ("ok", "dark"))
        size = os.path.getsize(live) + os.path.getsize(live + "-wal")
        subprocess.run([TOOL, live, "install", BUILT_IN], check=True, capture_output=True, timeout=120)
        outcome, libraries = s.call("libraries")
        installed = {entry["prefix"]: entry["count"] for entry in libraries}
        self.assertEqual((outcome, sorted(installed)), ("ok", sorted([prefix, "eva"])))
        self.assertEqual(rows(live, "SELECT count(*) FROM icons"), [(count + installed["eva"],)])
        outcome, found = s.call("search", search_args("home", "eva"))
        self.assertEqual(outcome, "ok")
        self.assertGreater(found["total"], 0)
        # No column of the backup's makes each new icon larger.
        self.assertLess(os.path.getsize(live) + os.path.getsize(live + "-wal") - size, 20_000_000)
        s.close()


SVG = '<svg xmlns="http://www.w3.org/2000/svg"><path d="M0 0h4v4z"/></svg>'


def illustration(n, collection):
    name = f"{n:064x}"
    return {"id": "imported/" + name, "name": name, "title": f"t{n}", "svg": SVG, "viewBox": "0 0 8 8",
            "collection": collection}


def answer_text(session, cmd, args):
    """The answer line as printed, without its id and the search's time."""
    sent = session.send(cmd, args)
    line = session.answer_line()
    prefix = '{"id":%d,' % sent
    assert line is not None and line.startswith(prefix), f"{cmd}: {line}"
    return re.sub(r'"elapsedMs":[-+.0-9eE]+,?', "", line[len(prefix):])


class RoundTrip(Backups):
    """A backup of data made through the commands comes back answer for answer."""

    SEARCHES = ["home", "hoem", "chek", "serch", "首页", "", "arrow left", "sun"]

    def build(self, db):
        subprocess.run([TOOL, db, "seed"], check=True, capture_output=True, timeout=300)
        s = Session(db, env=self.env)
        self.addCleanup(s.close)
        ids = {}
        for query in ("home", "check", "search"):
            outcome, found = s.call("search", search_args(query, "lucide"))
            ids[query] = found["items"][0]["id"]
        calls = [
            ("project_create", {"name": "Site"}), ("project_create", {"name": "App"}),
            ("project_add", {"project": 2, "asset": {"key": "icon:lucide/home", "title": "Home", "kind": "icon",
                                                     "svg": SVG, "license": "ISC", "source": "lucide"}}),
            ("project_add", {"project": 1, "asset": {"key": "illustration:pack/a", "title": "A",
                                                     "kind": "illustration", "svg": SVG, "license": "",
                                                     "source": "pack"}}),
            ("project_add", {"project": 2, "asset": {"key": "icon:lucide/check", "title": "Check", "kind": "icon",
                                                     "svg": SVG, "license": "ISC", "source": "lucide"}}),
            ("import_illustrations", {"items": [illustration(n, "Series") for n in (3, 1, 2)]}),
            ("import_illustrations", {"items": [illustration(9, "")]}),
            ("remove_illustration", {"id": illustration(1, "")["id"]}),
            ("remove_illustration", {"id": "pack/two"}), ("remove_illustration", {"id": "pack/one"}),
            ("purge_illustration", {"id": "pack/three"}),
            ("illustration_favorite", {"id": "pack/four", "value": True}),
            ("illustration_favorite", {"id": illustration(2, "")["id"], "value": True}),
            ("set_icon_aliases", {"id": ids["home"], "labels": ["住处", "casa"]}),
            ("record_library_use", {"prefix": "lucide", "action": "copy"}),
            ("record_library_use", {"prefix": "tabler", "action": "export"}),
            ("record_recent_icon", {"iconId": ids["check"]}), ("record_recent_icon", {"iconId": ids["home"]}),
            ("favorite", {"id": ids["search"], "value": True}),
            ("save_app_prefs", {"prefs": {"kemrit-language": "en", "kemrit-order": '["uil","eva"]'}}),
            ("import_custom_icons", {"libraryName": "Mine", "items": [{"name": "dot", "svg": SVG},
                                                                       {"name": "home-fill", "svg": SVG}]}),
            ("remove_library", {"prefix": "mingcute"}), ("rename_library", {"prefix": "eva", "name": "Eva ✓"}),
        ]
        for cmd, args in calls:
            self.assertEqual(s.call(cmd, args)[0], "ok", (cmd, args))
        s.close()
        return ids

    def answers(self, db, ids, searches_only=False):
        s = Session(db, env=self.env)
        self.addCleanup(s.close)
        outcome, libraries = s.call("libraries")
        custom = next(entry["prefix"] for entry in libraries if entry["prefix"].startswith("custom-"))
        reads = [("search", search_args(query, page_size=60)) for query in self.SEARCHES]
        reads += [("search", search_args("home", "lucide", page_size=20)),
                  ("search", search_args("", None, favorites=True)), ("search", search_args("", custom))]
        if not searches_only:
            reads += [("libraries", {}), ("library_usage", {}), ("removed_libraries", {}),
                      ("removed_library_preview", {"prefix": "mingcute", "limit": 5}),
                      ("icon_aliases", {"id": ids["home"]}), ("recent_icons", {"limit": None}),
                      ("similar_icons", {"id": ids["home"]}), ("illustration_favorites", {}),
                      ("imported_illustrations", {}), ("hidden_illustrations", {}), ("trashed_illustrations", {}),
                      ("project_list", {}), ("project_assets", {"project": 1}), ("project_assets", {"project": 2}),
                      ("load_app_prefs", {})]
        out = [(cmd, args, answer_text(s, cmd, args)) for cmd, args in reads]
        s.close()
        return out

    def restored(self, name, backup):
        live = self.path(name)
        install(live, document("tools", 40, "Tools"), self.root)
        s = Session(live, env=self.env)
        self.addCleanup(s.close)
        self.assertEqual(s.call("restore_backup", {"srcPath": backup}), ("ok", None))
        s.close()
        return live

    def test_every_read_answers_as_before_and_search_as_on_a_fresh_installation(self):
        source = self.path("source.sqlite")
        ids = self.build(source)
        backup = self.path("backup.sqlite")
        s = Session(source, env=self.env)
        self.addCleanup(s.close)
        self.assertEqual(s.call("export_backup", {"destPath": backup}), ("ok", None))
        s.close()
        expected = self.answers(source, ids)
        self.assertEqual(self.answers(self.restored("live.sqlite", backup), ids), expected)

        # The backup's derived search data is never what the search uses.
        sql(backup, "DELETE FROM icons_fts", "UPDATE search_terms SET terms=CAST('zz'||char(10) AS BLOB)")
        self.assertEqual(self.answers(self.restored("derived.sqlite", backup), ids, searches_only=True),
                         [entry for entry in expected if entry[0] == "search"][:len(self.SEARCHES) + 3])


if __name__ == "__main__":
    unittest.main()
