"""Helpers for the black-box tests of `vellox --mcp`: where the executables
are, a database folder per test, and one run of the server on given input."""
import os
import subprocess
import tempfile

BUILD_DIR = os.environ.get("KEMRIT_BUILD_DIR") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build")
SOURCE_DIR = os.environ.get("KEMRIT_SOURCE_DIR") or os.path.join(os.path.dirname(__file__), "..", "..")
VELLOX = os.path.join(BUILD_DIR, "vellox")
DBTOOL = os.path.join(BUILD_DIR, "kemrit-dbtool")


class Folder:
    """A temporary folder holding one database file."""

    def __init__(self):
        self._dir = tempfile.TemporaryDirectory(prefix="kemrit-mcp-")
        self.path = self._dir.name
        self.db = os.path.join(self.path, "icons.sqlite")

    def cleanup(self):
        self._dir.cleanup()


def server_env(db_path, **extra):
    env = {k: v for k, v in os.environ.items() if k not in ("KEMRIT_DB_PATH", "HOME")}
    if db_path is not None:
        env["KEMRIT_DB_PATH"] = db_path
    env.update(extra)
    return env


def run_server(stdin_bytes, db_path, timeout=60, **popen):
    """Runs `vellox --mcp` on the input; returns (stdout bytes, stderr bytes, status)."""
    proc = subprocess.run([VELLOX, "--mcp"], input=stdin_bytes, capture_output=True,
                          env=popen.pop("env", server_env(db_path)), timeout=timeout, **popen)
    return proc.stdout, proc.stderr, proc.returncode


def dbtool(*args):
    """Runs build/kemrit-dbtool; raises with its output when it fails."""
    proc = subprocess.run([DBTOOL, *args], capture_output=True, text=True, timeout=300)
    if proc.returncode != 0:
        raise AssertionError(f"kemrit-dbtool {' '.join(args)} failed ({proc.returncode}):\n"
                             f"{proc.stdout}{proc.stderr}")
    return proc.stdout
