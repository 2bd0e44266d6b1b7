"""Runs build/kemrit-driver for the black-box tests."""
import json
import os
import subprocess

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
