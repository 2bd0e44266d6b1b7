"""One process keeps searching (an MCP server, which keeps its search
connection and what it cached between calls) while other processes change the
file: every search answers as a new process would."""
import json
import os
import subprocess
import tempfile
import unittest

from dbtool import run as dbtool
from driver import drive, isolated_env
from mcp_support import VELLOX, server_env


def zoo(names):
    return {"prefix": "zoo", "info": {"name": "Zoo", "license": {"title": "MIT", "url": ""}},
            "width": 24, "height": 24,
            "icons": {name: {"body": f'<path d="M0 0h{len(name)}"/>'} for name in names}}


class Server:
    def __init__(self, db):
        self.proc = subprocess.Popen([VELLOX, "--mcp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=server_env(db))
        self.next = 0

    def search(self, query, limit=50):
        self.next += 1
        request = {"jsonrpc": "2.0", "id": self.next, "method": "tools/call",
                   "params": {"name": "search_icons", "arguments": {"query": query, "limit": limit}}}
        self.proc.stdin.write((json.dumps(request, ensure_ascii=False) + "\n").encode())
        self.proc.stdin.flush()
        reply = json.loads(self.proc.stdout.readline())
        assert reply["id"] == self.next and not reply["result"].get("isError"), reply
        found = json.loads(reply["result"]["content"][0]["text"])
        return found["total"], [(i["library"], i["name"], i["libraryName"]) for i in found["items"]]

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(timeout=60)
        self.proc.stdout.close()
        self.proc.stderr.close()


class SearchSeesOtherProcesses(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.db = os.path.join(self.dir.name, "icons.sqlite")
        self.home = os.path.join(self.dir.name, "home")
        os.makedirs(self.home)
        dbtool(self.db, "seed")

    def tearDown(self):
        self.dir.cleanup()

    def fresh(self, query, limit=50):
        """The same search in a process of its own."""
        found = dbtool(self.db, "search_job", {"query": query, "library": None, "favorites": False,
                                               "page": 0, "style": "all", "pageSize": limit})
        return found["total"], [(i["library"], i["name"], i["libraryName"]) for i in found["items"]]

    def write_doc(self, doc):
        path = os.path.join(self.dir.name, "zoo.json")
        with open(path, "w") as out:
            json.dump(doc, out)
        return path

    def driver(self, cmd, args):
        (_, answer), = drive(self.db, [{"id": 1, "cmd": cmd, "args": args}],
                             isolated_env(self.home, self.dir.name))
        self.assertIn("ok", answer, answer)

    def icon_id(self, name):
        return dbtool(self.db, "search_job", {"query": name, "library": "zoo", "favorites": False,
                                              "page": 0, "style": "all", "pageSize": 1})["items"][0]["id"]

    def test_each_change_is_seen_by_the_next_search(self):
        queries = ["quokka", "zebrsphone", "marsupial", "home", ""]
        backup = os.path.join(self.dir.name, "before.sqlite")
        steps = [
            ("backup taken", lambda: self.driver("export_backup", {"destPath": backup})),
            ("install", lambda: dbtool(self.db, "install", self.write_doc(zoo(["quokka-happy", "zebraphone"])))),
            ("rename", lambda: dbtool(self.db, "rename_library_job", {"prefix": "zoo", "name": "Zoo Animals"})),
            ("alias", lambda: dbtool(self.db, "set_icon_aliases_job",
                                     {"id": self.icon_id("quokka-happy"), "labels": ["marsupial"]})),
            ("removal", lambda: dbtool(self.db, "remove_library_job", {"prefix": "zoo"})),
            ("restore of the set", lambda: dbtool(self.db, "restore_library_job", {"prefix": "zoo"})),
            ("reinstall", lambda: dbtool(self.db, "install", self.write_doc(zoo(["quokka-sad", "zebraphone"])))),
            ("purge", lambda: dbtool(self.db, "purge_library_job", {"prefix": "zoo"})),
            ("install again", lambda: dbtool(self.db, "install", self.write_doc(zoo(["quokka-happy"])))),
            ("custom import", lambda: self.driver("import_custom_icons", {
                "libraryName": "Zoo Sketches",
                "items": [{"name": "quokka-sketch", "svg": '<svg viewBox="0 0 24 24"><path d="M1 1h2"/></svg>'},
                          {"name": "zebraphone-sketch", "svg": '<svg viewBox="0 0 24 24"><path d="M2 2h2"/></svg>'}]})),
            ("restore of the backup", lambda: self.driver("restore_backup", {"srcPath": backup})),
        ]
        server = Server(self.db)
        try:
            seen = {}
            for label, change in [("start", lambda: None)] + steps:
                change()
                for query in queries:
                    got = server.search(query)
                    self.assertEqual(got, self.fresh(query), f"{label}: {query!r}")
                    seen.setdefault(query, set()).add(got[0])
            # The steps did change what the queries find.
            self.assertEqual(seen["quokka"], {0, 1, 2})
            self.assertEqual(len(seen["marsupial"]), 2)
            self.assertGreater(len(seen["zebrsphone"]), 1)
        finally:
            server.close()


if __name__ == "__main__":
    unittest.main()
