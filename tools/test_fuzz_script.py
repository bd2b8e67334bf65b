#!/usr/bin/env python3
"""Checks that tools/fuzz.sh leaves no copy of a corpus in TMPDIR however it
ends: at its end, and when it is killed with SIGKILL (alone, or with its
whole process group, as a terminal or a job runner does), while a program
runs on the copy. The script runs in a small tree of its own: a stand-in for
cmake and the setup, and a stand-in fuzz program that notes the folder it was
given and waits.

    python3 tools/test_fuzz_script.py      exit status 1 on a failed check
"""
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
failures = []


def write(path, text, executable=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    if executable:
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def wait_for(condition, seconds):
    """True once condition() holds; the bound only keeps a fault from hanging."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.05)
    return condition()


def run_case(what, kill, program_seconds):
    root = tempfile.mkdtemp(prefix="fuzz_script_")
    try:
        tree = os.path.join(root, "tree")
        scratch = os.path.join(root, "tmp")
        os.makedirs(scratch)
        os.makedirs(os.path.join(tree, "tools"))
        shutil.copy(os.path.join(here, "fuzz.sh"), os.path.join(tree, "tools", "fuzz.sh"))
        write(os.path.join(tree, "tools", "setup.sh"), "exit 0\n")
        write(os.path.join(root, "bin", "cmake"), "#!/bin/sh\nexit 0\n", executable=True)
        write(os.path.join(tree, "core", "fuzz", "corpus", "demo", "seed"), "seed bytes")
        note = os.path.join(root, "note")
        # The last argument is the corpus folder the program grows.
        write(os.path.join(tree, "build-fuzz", "core_fuzz_demo"),
              "#!/bin/sh\nfor a; do last=\"$a\"; done\n"
              f"ls \"$last\" > \"{note}.tmp\"; echo \"$last\" >> \"{note}.tmp\"; mv \"{note}.tmp\" \"{note}\"\n"
              f"sleep {program_seconds}\n",
              executable=True)
        env = dict(os.environ, TMPDIR=scratch, PATH=os.path.join(root, "bin") + os.pathsep + os.environ["PATH"])
        script = subprocess.Popen(["bash", os.path.join(tree, "tools", "fuzz.sh"), "1"], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            if not wait_for(lambda: os.path.exists(note), 30):
                failures.append(f"{what}: the fuzz program never ran")
                return
            with open(note) as f:
                lines = f.read().split("\n")
            copy = [line for line in lines if line.startswith("/")]
            if "seed" not in lines or not copy or not copy[0].startswith(scratch + os.sep):
                failures.append(f"{what}: the program did not get a copy of the corpus in TMPDIR: {lines}")
            if kill == "group":
                os.killpg(script.pid, signal.SIGKILL)
            elif kill == "script":
                os.kill(script.pid, signal.SIGKILL)
            script.wait(timeout=60)
        finally:
            if script.poll() is None:
                os.killpg(script.pid, signal.SIGKILL)
                script.wait()
        if not wait_for(lambda: not os.listdir(scratch), 30):
            failures.append(f"{what}: left in TMPDIR: {os.listdir(scratch)}")
    finally:
        shutil.rmtree(root, ignore_errors=True)


# (what, how the script ends, how long the program runs on its copy)
cases = [("a run to its end", None, 0),
         ("SIGKILL to the script's group", "group", 60),
         ("SIGKILL to the script alone, its program ending later", "script", 2)]
failed = 0
for case in cases:
    before = len(failures)
    run_case(*case)
    failed += len(failures) > before
for failure in failures:
    print("FAILED", failure)
print(f"{len(cases) - failed} passed, {failed} failed")
sys.exit(1 if failures else 0)
