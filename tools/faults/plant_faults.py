#!/usr/bin/env python3
"""Plants one-line faults in a scratch copy of the tree, one at a time, and
says which of them no test catches.

Usage: tools/faults/plant_faults.py [--list FILE] [--only NAME ...]
                                    [--tests REGEX] [--keep]

For every fault of the list (tools/faults/faults.txt by default) the script
replaces one line of one file in a copy of the working tree (tracked and
untracked files, ignored ones left out) under the temporary folder, rebuilds
the release build there incrementally, runs the test suite (or the tests
matching --tests) once and restores the line. A fault is caught when at least
one test fails. A fault whose text is not found exactly once, or whose build
fails, is an error in the list, not a catch. The exit status is 0 only when
every fault was caught.

The list has one fault per line, four fields separated by " | ":
    name | file | original line (stripped of leading and trailing blanks) | replacement
The replacement keeps the original line's indentation. Lines starting with
'#' and blank lines are skipped.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def read_list(path):
    faults = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            fields = [part.strip() for part in line.split(" | ")]
            if len(fields) != 4:
                sys.exit(f"{path}:{number}: expected 4 fields separated by ' | '")
            faults.append(dict(zip(("name", "file", "original", "replacement"), fields)))
    return faults


def copy_tree(destination):
    files = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
        cwd=ROOT, check=True, capture_output=True).stdout.decode().split("\0")
    for name in files:
        source = os.path.join(ROOT, name)
        if not name or not os.path.lexists(source):
            continue
        target = os.path.join(destination, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.islink(source):
            os.symlink(os.readlink(source), target)
        else:
            shutil.copy2(source, target)


def run(command, cwd, log, env):
    with open(log, "w") as out:
        return subprocess.run(command, cwd=cwd, env=env, stdout=out,
                              stderr=subprocess.STDOUT).returncode


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--list", default=os.path.join(ROOT, "tools", "faults", "faults.txt"))
    parser.add_argument("--only", nargs="*", default=[], help="fault names to run")
    parser.add_argument("--tests", default="", help="ctest -R regular expression")
    parser.add_argument("--keep", action="store_true", help="keep the scratch copy")
    args = parser.parse_args()

    faults = read_list(args.list)
    if args.only:
        faults = [f for f in faults if f["name"] in args.only]
    scratch = tempfile.mkdtemp(prefix="rd_faults_")
    tree = os.path.join(scratch, "tree")
    print(f"scratch copy: {tree}", flush=True)
    copy_tree(tree)
    # ccache finds the main tree's objects: both builds see paths relative
    # to their own tree.
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", CCACHE_BASEDIR=tree,
               CCACHE_NOHASHDIR="true")
    jobs = env.get("RD_JOBS", "3")
    ctest = ["ctest", "--test-dir", "build", "-j", jobs, "--timeout", "600"]
    if args.tests:
        ctest += ["-R", args.tests]

    build = ["bash", "scripts/build.sh", "release"]
    if run(build, tree, os.path.join(scratch, "build.log"), env) != 0:
        sys.exit(f"the unchanged copy does not build: {scratch}/build.log")
    if subprocess.run(ctest, cwd=tree, env=env, capture_output=True).returncode != 0:
        sys.exit("the unchanged copy fails its tests; fix that first")

    results = []
    for fault in faults:
        path = os.path.join(tree, fault["file"])
        with open(path) as f:
            lines = f.read().split("\n")
        hits = [i for i, line in enumerate(lines) if line.strip() == fault["original"]]
        if len(hits) != 1:
            results.append((fault["name"], f"LIST ERROR: original found {len(hits)} times"))
            print(f"{fault['name']}: {results[-1][1]}", flush=True)
            continue
        i = hits[0]
        original = lines[i]
        indent = original[: len(original) - len(original.lstrip())]
        lines[i] = indent + fault["replacement"]
        with open(path, "w") as f:
            f.write("\n".join(lines))
        log = os.path.join(scratch, fault["name"] + ".log")
        if run(build, tree, log, env) != 0:
            verdict = f"LIST ERROR: does not build (see {log})"
        else:
            with open(log, "a") as out:
                code = subprocess.run(ctest, cwd=tree, env=env, stdout=out,
                                      stderr=subprocess.STDOUT).returncode
            failed = []
            with open(log) as f:
                for line in f:
                    if " - " in line and ("(Failed)" in line or "(Timeout)" in line
                                          or "(SEGFAULT)" in line or "(Subprocess" in line
                                          or "(Exception)" in line):
                        failed.append(line.split(" - ", 1)[1].rsplit(" (", 1)[0].strip())
            verdict = f"caught by {len(failed)} test(s): " + ", ".join(failed[:4]) if code else \
                "NOT CAUGHT"
        lines[i] = original
        with open(path, "w") as f:
            f.write("\n".join(lines))
        results.append((fault["name"], verdict))
        print(f"{fault['name']}: {verdict}", flush=True)

    # Leave the copy as it was, rebuilt, for a next --keep run to start from.
    run(build, tree, os.path.join(scratch, "build.log"), env)
    print("\nsummary:")
    width = max((len(name) for name, _ in results), default=0)
    for name, verdict in results:
        print(f"  {name:<{width}}  {verdict}")
    missed = [name for name, verdict in results if not verdict.startswith("caught")]
    if not args.keep:
        shutil.rmtree(scratch, ignore_errors=True)
    else:
        print(f"scratch kept: {scratch}")
    if missed:
        print(f"{len(missed)} of {len(results)} faults not caught: {', '.join(missed)}")
        return 1
    print(f"all {len(results)} faults caught")
    return 0


if __name__ == "__main__":
    sys.exit(main())
