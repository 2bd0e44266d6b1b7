"""Runs build/kemrit-driver for the black-box tests."""
import json
import os
import subprocess
import tempfile
import unittest

BUILD_DIR = os.environ["KEMRIT_BUILD_DIR"]
DRIVER = os.path.join(BUILD_DIR, "kemrit-driver")


def drive(db, requests, env=None, timeout=300):
    """Sends the requests (dicts, or raw lines as str) at once; returns the
    answer lines in the order printed, each as (raw text, parsed dict)."""
    lines = [r if isinstance(r, str) else json.dumps(r, ensure_ascii=False) for r in requests]
    done = subprocess.run([DRIVER, db], input="\n".join(lines) + "\n", capture_output=True,
                          text=True, timeout=timeout, env=env)
    if done.returncode != 0:
        raise AssertionError(f"driver exit {done.returncode}: {done.stderr}")
    return [(line, json.loads(line)) for line in done.stdout.splitlines()]


def by_id(answers):
    """{id: answer dict}; fails when an id was answered twice."""
    out = {}
    for _, answer in answers:
        assert answer["id"] not in out, f"answered twice: {answer}"
        out[answer["id"]] = answer
    return out


def assert_answered_before(test, answers, early, late):
    """Every request of `early` and `late` was answered, each of `early`
    before any of `late`."""
    order = [answer["id"] for _, answer in answers]
    test.assertEqual(sorted(order), sorted(r["id"] for r in early + late))
    test.assertLess(max(order.index(r["id"]) for r in early), min(order.index(r["id"]) for r in late), order)


def isolated_env(home, tmp, **extra):
    env = dict(os.environ)
    env["HOME"] = home
    env["TMPDIR"] = tmp
    env.update(extra)
    return env


class DriverTestCase(unittest.TestCase):
    """A temporary folder per test: a home, a TMPDIR and the database file
    (self.home, self.tmp, self.db); drive() runs the driver inside it."""

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.home = os.path.join(self.dir.name, "home")
        self.tmp = os.path.join(self.dir.name, "tmp")
        os.makedirs(self.home)
        self.db = os.path.join(self.dir.name, "icons.sqlite")

    def tearDown(self):
        self.dir.cleanup()

    def drive(self, requests, **env):
        """{id: answer} of the requests, run with HOME and TMPDIR inside."""
        return by_id(drive(self.db, requests, isolated_env(self.home, self.tmp, **env)))


class Session:
    """One driver process kept running, so a test can act between calls (hold
    a lock, damage a file, kill it). Calls are answered in any order; answer()
    waits for the next line."""

    def __init__(self, db, env=None, cwd=None):
        import queue
        import threading
        self.proc = subprocess.Popen([DRIVER, db], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, text=True, env=env, cwd=cwd)
        self._lines = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self._next = 0

    def _read(self):
        for line in self.proc.stdout:
            self._lines.put(line)
        self._lines.put(None)

    def send(self, cmd, args):
        self._next += 1
        self.proc.stdin.write(json.dumps({"id": self._next, "cmd": cmd, "args": args}, ensure_ascii=False) + "\n")
        self.proc.stdin.flush()
        return self._next

    def answer_line(self, timeout=120):
        """The next answer line as printed, or None when none came within `timeout`."""
        import queue
        try:
            line = self._lines.get(timeout=timeout)
        except queue.Empty:
            return None
        if line is None:
            raise AssertionError(f"driver ended: {self.proc.stderr.read()}")
        return line.rstrip("\n")

    def answer(self, timeout=120):
        """The next answer as a dict, or None when none came within `timeout`."""
        line = self.answer_line(timeout)
        return None if line is None else json.loads(line)

    def call(self, cmd, args=None, timeout=120):
        """One call and its answer: ("ok", value) or ("err", text)."""
        sent = self.send(cmd, {} if args is None else args)
        got = self.answer(timeout)
        assert got is not None and got["id"] == sent, f"{cmd}: {got}"
        return ("ok", got["ok"]) if "ok" in got else ("err", got["err"])

    def ready(self):
        """Returns once the driver has set up its database and handles calls:
        a call that touches no database answers."""
        self.call("get_global_shortcut")

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait(timeout=120)
        self._reader.join(timeout=10)
        for stream in (self.proc.stdout, self.proc.stderr):
            if stream and not stream.closed:
                stream.close()

    def kill(self):
        self.proc.kill()
        self.proc.wait(timeout=60)
        self.proc.stdin.close()
        self._reader.join(timeout=10)
        self.proc.stdout.close()
        self.proc.stderr.close()
