"""One process reinstalls `ic` while another reads the same file: the readers
never see a half-written set and never get an error (write-ahead log, busy
timeouts). Add a row to READS to check another read under the same load.
And six processes that bring one new file to the current schema at once all
succeed."""
import os
import subprocess
import tempfile
import threading
import unittest

from dbtool import TOOL, icon_set, run

REINSTALLS = 3
SIX = ["eva", "ic", "lucide", "mingcute", "tabler", "uil"]


class ReinstallWhileReading(unittest.TestCase):
    def test_readers_see_the_whole_set_and_no_errors(self):
        with tempfile.TemporaryDirectory() as folder:
            db = os.path.join(folder, "icons.sqlite")
            self.assertIsNone(run(db, "seed"))
            favourite = run(db, "removed_library_preview_job", {"prefix": "ic", "limit": 1})[0]["id"]
            run(db, "favorite_job", {"id": favourite, "value": True})
            run(db, "rename_library_job", {"prefix": "ic", "name": "My Material"})
            run(db, "record_recent_icon_job", {"iconId": favourite})
            counts = run(db, "count_icons", {"library": "ic", "match": "home"})
            self.assertEqual((counts["icons"], counts["ftsRows"]), (11914, 25635))
            self.assertGreater(counts["matches"], 0)

            def libraries_whole(answer):
                by_prefix = {l["prefix"]: l for l in answer}
                return (sorted(by_prefix) == SIX and by_prefix["ic"]["count"] == 11914
                        and by_prefix["ic"]["name"] == "My Material")

            reads = [
                ("load_libraries", {}, libraries_whole),
                ("count_icons", {"library": "ic", "match": "home"}, lambda answer: answer == counts),
                ("recent_icons_job", {"limit": 1},
                 lambda answer: answer[0]["id"] == favourite and answer[0]["favorite"]),
            ]

            writer_errors = []

            def reinstall():
                try:
                    for _ in range(REINSTALLS):
                        answer = run(db, "install", icon_set("ic"))
                        if answer != {"count": 11914, "prefix": "ic"}:
                            writer_errors.append(answer)
                except Exception as error:  # reported below
                    writer_errors.append(error)

            writer = threading.Thread(target=reinstall)
            writer.start()
            rounds = 0
            try:
                while writer.is_alive():
                    for operation, args, check in reads:
                        answer = run(db, operation, args)
                        self.assertTrue(check(answer), f"{operation}: {answer}"[:500])
                    rounds += 1
            finally:
                writer.join()
            self.assertEqual(writer_errors, [])
            print(f"{rounds} read rounds during {REINSTALLS} reinstalls")
            self.assertGreater(rounds, 0)
            for operation, args, check in reads:
                self.assertTrue(check(run(db, operation, args)), operation)


class FirstStartTogether(unittest.TestCase):
    """Each call of the tool first runs the schema set-up, as every start of
    the application and of the MCP server does."""

    PROCESSES = 6
    ROUNDS = 20

    def test_six_processes_on_a_new_file_all_succeed(self):
        failures = []
        for round_ in range(self.ROUNDS):
            with tempfile.TemporaryDirectory() as folder:
                db = os.path.join(folder, "icons.sqlite")
                procs = [subprocess.Popen([TOOL, db, "load_libraries"], stdout=subprocess.PIPE,
                                          stderr=subprocess.PIPE, text=True) for _ in range(self.PROCESSES)]
                for proc in procs:
                    out, err = proc.communicate(timeout=120)
                    if proc.returncode != 0 or out.strip() != "[]":
                        failures.append(f"round {round_}: exit {proc.returncode}: {err.strip()}")
                self.assertEqual(run(db, "count_icons", {}), {"ftsRows": 0, "icons": 0, "matches": 0})
        self.assertEqual(failures, [])


if __name__ == "__main__":
    unittest.main()
