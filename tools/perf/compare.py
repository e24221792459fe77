#!/usr/bin/env python3
"""Frame cost of roughdiffuse-capture against plain_gl_reference.

Runs each program with 1 frame and with 1,000 frames, in paired rounds whose
order alternates (so drift in the machine's load falls on both alike), and
prints the medians: the whole run's wall time, the per-frame cost
(t1000 - t1) / 999 and the start-to-first-frame time (the 1-frame run; the
plain program also reports its own time from main() to the first presented
frame). Both run in the media folder, headless, on the same driver.

usage: compare.py [--build DIR] [--rounds N] [--frames N]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def run(cmd, cwd, env):
    start = time.monotonic()
    done = subprocess.run(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    elapsed = time.monotonic() - start
    if done.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed ({done.returncode}):\n{done.stderr}")
    reported = None
    for line in done.stderr.splitlines():
        if line.startswith("first-present-ms "):
            reported = float(line.split()[1])
    return elapsed * 1e3, reported


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build-rel"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--frames", type=int, default=1000)
    args = parser.parse_args()

    media = os.path.join(ROOT, "media")
    out = tempfile.mkdtemp(prefix="rd-compare-")
    programs = {
        "roughdiffuse": lambda n: [
            os.path.join(args.build, "tools/capture/roughdiffuse-capture"),
            "--frames", str(n), os.path.join(out, f"rd{n}.png")],
        "plain": lambda n: [
            os.path.join(args.build, "tools/plain_gl_reference/plain_gl_reference"),
            "--frames", str(n), "--print-times", os.path.join(out, f"plain{n}.png")],
    }
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen")

    results = {name: {"t1": [], "tn": [], "per_frame": [], "reported": []}
               for name in programs}
    order = list(programs)
    # One warm-up of each, so the file cache and the shader cache are warm
    # for every measured run alike.
    for name in order:
        run(programs[name](1), media, env)
    for r in range(args.rounds):
        for name in (order if r % 2 == 0 else order[::-1]):
            t1, reported = run(programs[name](1), media, env)
            tn, _ = run(programs[name](args.frames), media, env)
            res = results[name]
            res["t1"].append(t1)
            res["tn"].append(tn)
            res["per_frame"].append((tn - t1) / (args.frames - 1))
            if reported is not None:
                res["reported"].append(reported)
            print(f"round {r + 1} {name:12s} t1 {t1:8.1f} ms  t{args.frames} {tn:9.1f} ms",
                  flush=True)

    med = {name: {k: statistics.median(v) if v else None for k, v in res.items()}
           for name, res in results.items()}
    print()
    print(f"{'program':12s} {'t1 (ms)':>10s} {'t' + str(args.frames) + ' (ms)':>12s}"
          f" {'per frame (ms)':>15s}")
    for name, m in med.items():
        print(f"{name:12s} {m['t1']:10.1f} {m['tn']:12.1f} {m['per_frame']:15.3f}")
    if med["plain"]["reported"] is not None:
        print(f"plain's own main()-to-first-present: {med['plain']['reported']:.1f} ms")
    rd, plain = med["roughdiffuse"], med["plain"]
    print()
    print(f"per-frame ratio roughdiffuse/plain: {rd['per_frame'] / plain['per_frame']:.3f}"
          " (target <= 1.10)")
    print(f"start-to-first-frame ratio (t1):    {rd['t1'] / plain['t1']:.3f} (target <= 1.50)")


if __name__ == "__main__":
    main()
