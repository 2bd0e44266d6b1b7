"""The scripted local HTTPS server (tests/support/https_harness.mjs) for the
black-box tests: started in a folder of its own with its routes, its request
log, and KEMRIT_TEST_NETWORK files that point the application at it."""

import json
import os
import subprocess
import tempfile

SOURCE_DIR = os.environ.get("KEMRIT_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
HARNESS = os.path.join(SOURCE_DIR, "tests", "support", "https_harness.mjs")


class HttpsHarness:
    """One harness process. Routes are the harness's route objects; set_routes
    replaces them for the next request."""

    def __init__(self, routes=()):
        self._dir = tempfile.TemporaryDirectory(prefix="kemrit-https-")
        self.dir = self._dir.name
        self._routes_file = os.path.join(self.dir, "routes.json")
        self._network_files = 0
        self.set_routes(routes)
        self.proc = subprocess.Popen(
            ["node", HARNESS, "--dir", os.path.join(self.dir, "harness"), "--routes", self._routes_file],
            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        line = self.proc.stdout.readline()
        try:
            self.ready = json.loads(line)
        except ValueError:
            self.proc.kill()
            raise RuntimeError("the HTTPS harness did not start: " + line + self.proc.stderr.read())

    @property
    def base(self):
        return self.ready["base"]

    def mirror_path(self, number, prefix, file):
        """The path mirror `number` (1 to 4) serves a package file under."""
        base = "/mirror4" if number == 4 else f"/mirror{number}/npm"
        return f"{base}/@iconify-json/{prefix}/{file}"

    @staticmethod
    def repository_path(prefix):
        return f"/repo/iconify/icon-sets/master/json/{prefix}.json"

    def set_routes(self, routes):
        with open(self._routes_file + ".new", "w", encoding="utf-8") as out:
            json.dump(list(routes), out, ensure_ascii=False)
        os.replace(self._routes_file + ".new", self._routes_file)

    def log(self):
        with open(self.ready["log"], encoding="utf-8") as log:
            return [json.loads(line) for line in log if line.strip()]

    def requested_paths(self):
        return [entry["path"] for entry in self.log() if entry.get("listener") == "main"]

    def network_file(self, **changes):
        """A KEMRIT_TEST_NETWORK file: this harness's CA and bases with
        `changes` over them (for example timeouts={"read": 2000})."""
        network = dict(self.ready["paths"], ca=self.ready["ca"])
        network.update(changes)
        self._network_files += 1
        path = os.path.join(self.dir, f"network-{self._network_files}.json")
        with open(path, "w", encoding="utf-8") as out:
            json.dump(network, out)
        return path

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()
        self.proc.stderr.close()
        self._dir.cleanup()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
