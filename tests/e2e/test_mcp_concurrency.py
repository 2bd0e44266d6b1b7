"""Four `vellox --mcp` processes search one database while another process
installs an icon set into it: every call is answered, every answer sees the
set either before or after an installation (never half of one), and nothing
stored before is lost."""
import json
import os
import subprocess
import sys
import threading
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from mcp_support import VELLOX, Folder, dbtool, server_env  # noqa: E402

SET = "concur"
STEP = 400  # icons added by each installation
INSTALLS = 3
QUERIES = [("首页", None), ("arrow left", None), ("shezhi", None), ("signal", SET), ("signal", SET),
           ("download", "lucide")]


def document(count):
    return {
        "prefix": SET,
        "info": {"name": "Concurrency", "license": {"title": "MIT", "url": ""}},
        "width": 24, "height": 24,
        "icons": {f"signal-{i}": {"body": f'<path d="M{i} 0h1v1z"/>'} for i in range(count)},
    }


class Reader:
    """One server process and the thread that sends it searches until told to
    stop (and at least `minimum` of them)."""

    def __init__(self, db, index, stop, minimum=30):
        self.proc = subprocess.Popen([VELLOX, "--mcp"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, env=server_env(db))
        self.index, self.stop, self.minimum = index, stop, minimum
        self.problems, self.set_totals, self.calls = [], set(), 0
        self.thread = threading.Thread(target=self.run)

    def run(self):
        n = 0
        while not self.stop.is_set() or n < self.minimum:
            query, library = QUERIES[(n + self.index) % len(QUERIES)]
            arguments = {"query": query, "limit": 12 if n % 2 else 50}
            if library:
                arguments["library"] = library
            request = {"jsonrpc": "2.0", "id": n, "method": "tools/call",
                       "params": {"name": "search_icons", "arguments": arguments}}
            self.proc.stdin.write((json.dumps(request, ensure_ascii=False) + "\n").encode())
            self.proc.stdin.flush()
            line = self.proc.stdout.readline()
            n += 1
            if not line:
                self.problems.append(f"no reply to {request}")
                return
            reply = json.loads(line)
            result = reply.get("result", {})
            if reply.get("id") != request["id"] or result.get("isError"):
                self.problems.append(f"{request} -> {line!r}")
                continue
            found = json.loads(result["content"][0]["text"])
            if library == SET:
                self.set_totals.add(found["total"])
            elif found["total"] == 0:
                self.problems.append(f"nothing found for {query!r}")
        self.calls = n

    def finish(self):
        self.proc.stdin.close()
        status = self.proc.wait(timeout=60)
        err = self.proc.stderr.read()
        self.proc.stdout.close()
        self.proc.stderr.close()
        return status, err


class McpConcurrency(unittest.TestCase):
    def test_four_servers_search_while_a_set_is_installed(self):
        folder = Folder()
        try:
            dbtool(folder.db, "seed")
            libraries_before = json.loads(dbtool(folder.db, "load_libraries", "{}"))

            stop = threading.Event()
            readers = [Reader(folder.db, i, stop) for i in range(4)]
            for reader in readers:
                reader.thread.start()
            for k in range(1, INSTALLS + 1):
                path = os.path.join(folder.path, f"{SET}-{k}.json")
                with open(path, "w") as f:
                    json.dump(document(STEP * k), f)
                self.assertEqual(json.loads(dbtool(folder.db, "install", path)),
                                 {"count": STEP * k, "prefix": SET})
            stop.set()
            for reader in readers:
                reader.thread.join(timeout=300)
            endings = [reader.finish() for reader in readers]
            for reader, (status, err) in zip(readers, endings):
                self.assertFalse(reader.thread.is_alive())
                self.assertEqual((status, err), (0, b""))
                self.assertEqual(reader.problems[:3], [])
                self.assertGreaterEqual(reader.calls, reader.minimum)
                # Each answer saw the set as one installation left it.
                self.assertLessEqual(reader.set_totals, {0} | {STEP * k for k in range(1, INSTALLS + 1)})

            libraries_after = json.loads(dbtool(folder.db, "load_libraries", "{}"))
            self.assertEqual([l for l in libraries_after if l["prefix"] != SET], libraries_before)
            added = [l for l in libraries_after if l["prefix"] == SET]
            self.assertEqual([(l["count"], l["lineCount"] + l["fillCount"] <= l["count"]) for l in added],
                             [(STEP * INSTALLS, True)])
            counted = json.loads(dbtool(folder.db, "count_icons", json.dumps({"library": SET, "match": "signal*"})))
            self.assertEqual(counted["icons"], STEP * INSTALLS)
            self.assertEqual(counted["matches"], STEP * INSTALLS)
        finally:
            folder.cleanup()


if __name__ == "__main__":
    unittest.main()
