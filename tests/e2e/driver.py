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
