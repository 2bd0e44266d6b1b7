"""Runs build/kemrit-dbtool for the black-box tests."""
import json
import os
import subprocess

BUILD_DIR = os.environ["KEMRIT_BUILD_DIR"]
SOURCE_DIR = os.environ["KEMRIT_SOURCE_DIR"]
TOOL = os.path.join(BUILD_DIR, "kemrit-dbtool")


class ToolError(Exception):
    def __init__(self, status, stderr):
        super().__init__(f"exit {status}: {stderr}")
        self.status = status
        self.stderr = stderr


def run(db, operation, *args):
    """The tool's JSON answer; ToolError with the status and stderr text otherwise."""
    argv = [TOOL, db, operation]
    for arg in args:
        argv.append(arg if isinstance(arg, str) else json.dumps(arg))
    done = subprocess.run(argv, capture_output=True, text=True, timeout=300)
    if done.returncode != 0:
        raise ToolError(done.returncode, done.stderr.strip())
    lines = done.stdout.splitlines()
    assert len(lines) == 1, done.stdout
    return json.loads(lines[0])


def icon_set(prefix):
    return os.path.join(SOURCE_DIR, "data", "icon-sets", prefix + ".json")
