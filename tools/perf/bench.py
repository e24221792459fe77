#!/usr/bin/env python3
"""The framework's fixed cost against the plain OpenGL reference, as a table.

For each model (a 4-triangle model, media/dog.x, a generated text X file of
about 1 M faces) and each rasteriser setting (all of llvmpipe's threads, and
LP_NUM_THREADS=1) it runs roughdiffuse-capture and plain_gl_reference with 1
frame and with N frames, in paired rounds whose order alternates (A B, B A,
...), so drift in the machine's load falls on both alike, and prints medians:

  first frame   the whole 1-frame run (start, first frame, read-back, PNG,
                shutdown), wall time
  per frame     (t_N - t_1) / (N - 1)
  peak memory   the 1-frame run's largest resident size (getrusage)
  GL calls      per frame and in the 1-frame run, from the counting builds
                capture_gl_count and plain_gl_reference_gl_count (every call
                through libepoxy; exact, so counted once per model)

and the ratio demo / plain of each median. With --instructions it also
counts instructions, which do not move with the machine's load: each program
runs under valgrind's callgrind with 1 and with 21 frames (3 for the 1 M
model), LP_NUM_THREADS=1, each run made twice and the second counted so that
Mesa's shader cache is warm. Only the program's own process is counted: a
forked child (the demo's effect compile worker) starts with a copy of its
parent's counters, so its total would count the parent's work twice; the
worker's time is in the wall figures. Both programs read dog.x from
their working folder: each model gets a folder of its own holding it and
hlsl.fx. The 1 M-face model is written at run time (about 50 MB, never
committed), as are the 4 triangles.

With --text-cells a third program joins every round, count and callgrind
run: plain_gl_reference --text-cells, the plain program drawing each glyph
as the framework's texture font does (its whole atlas cell, margins and
line height included; the same pixels). The tables then add its figures
and the ratios demo / cells beside demo / plain: what the demo costs beyond
a plain program that rasterises the same text area.

usage: bench.py [--build DIR] [--rounds N] [--models tiny,dog,1m]
                [--threads all,1] [--keep DIR] [--instructions] [--text-cells]
"""
import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

# Frames of the long run per model: enough that the per-frame figure is
# well above the start's noise, few enough that a round stays short.
FRAMES = {"tiny": 1000, "dog": 300, "1m": 20}
# Frames of the long run under callgrind, which is about 50 times slower.
COUNTED_FRAMES = {"tiny": 21, "dog": 21, "1m": 3}

MATERIALS = """
  Material Coat {
   0.800000;0.580000;0.360000;1.000000;;
   8.000000;
   0.050000;0.050000;0.050000;;
   0.000000;0.000000;0.000000;;
  }

  Material Nose {
   0.100000;0.080000;0.080000;1.000000;;
   30.000000;
   0.400000;0.400000;0.400000;;
   0.000000;0.000000;0.000000;;
  }

  Material Eyes {
   0.160000;0.100000;0.060000;1.000000;;
   60.000000;
   0.800000;0.800000;0.800000;;
   0.000000;0.000000;0.000000;;
  }
"""


def write_x(path, positions, normals, faces, materials):
    """A text X file as media/dog.x is laid out: Mesh, MeshNormals, MeshMaterialList."""
    def vectors(vs):
        return ",\n".join(f" {x:.6f};{y:.6f};{z:.6f};" for x, y, z in vs) + ";\n"

    def triangles(fs):
        return ",\n".join(f" 3;{a},{b},{c};" for a, b, c in fs) + ";\n"

    with open(path, "w") as f:
        f.write("xof 0303txt 0032\n\nMesh Bench {\n")
        f.write(f" {len(positions)};\n" + vectors(positions))
        f.write(f" {len(faces)};\n" + triangles(faces))
        f.write(f"\n MeshNormals {{\n {len(normals)};\n" + vectors(normals))
        f.write(f" {len(faces)};\n" + triangles(faces) + " }\n")
        f.write(f"\n MeshMaterialList {{\n 3;\n {len(faces)};\n")
        f.write(",\n".join(f" {m}" for m in materials) + ";\n")
        f.write(MATERIALS + " }\n}\n")


def tiny_model(path):
    # A tetrahedron about the origin, dog-sized; one face per material and
    # one more of the first.
    p = [(0.0, 0.6, 0.0), (-0.5, -0.3, 0.35), (0.5, -0.3, 0.35), (0.0, -0.3, -0.55)]
    n = [tuple(c / math.sqrt(sum(x * x for x in v)) for c in v) for v in p]
    write_x(path, p, n, [(0, 2, 1), (0, 3, 2), (0, 1, 3), (1, 2, 3)], [0, 0, 1, 2])


def sphere_model(path, faces_wanted):
    """A latitude-longitude sphere of 254 x 255 quads (65,280 vertices: the
    demo loads its model with 16-bit indices), three bands of materials, its
    129,540 triangles repeated until there are about faces_wanted."""
    rings, segments = 254, 255
    positions, normals, faces, materials = [], [], [], []
    for i in range(rings + 1):
        theta = math.pi * i / rings
        for j in range(segments + 1):
            phi = 2 * math.pi * j / segments
            v = (math.sin(theta) * math.cos(phi), math.cos(theta), math.sin(theta) * math.sin(phi))
            normals.append(v)
            positions.append(tuple(0.8 * c for c in v))
    for i in range(rings):
        band = 0 if i < rings * 0.8 else (1 if i < rings * 0.9 else 2)
        for j in range(segments):
            a = i * (segments + 1) + j
            b = a + segments + 1
            faces += [(a, a + 1, b), (a + 1, b + 1, b)]
            materials += [band, band]
    copies = max(1, round(faces_wanted / len(faces)))
    write_x(path, positions, normals, faces * copies, materials * copies)
    return len(faces) * copies


def model_folder(base, model):
    folder = os.path.join(base, model)
    os.makedirs(folder, exist_ok=True)
    shutil.copy(os.path.join(ROOT, "media", "hlsl.fx"), folder)
    target = os.path.join(folder, "dog.x")
    if model == "dog":
        shutil.copy(os.path.join(ROOT, "media", "dog.x"), target)
    elif model == "tiny":
        tiny_model(target)
    elif not os.path.exists(target):
        sphere_model(target, 1_040_000)  # 8 x 129,540 faces
    return folder


def run(cmd, cwd, env):
    """Wall milliseconds, peak resident MB and standard error of one run."""
    start = time.monotonic()
    child = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE, text=True)
    err = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    elapsed = (time.monotonic() - start) * 1e3
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed ({child.returncode}) in {cwd}:\n{err}")
    return elapsed, usage.ru_maxrss / 1024.0, err


def gl_calls(err):
    for line in err.splitlines():
        if line.startswith("gl-calls "):
            return int(line.split()[1])
    sys.exit("the counting build printed no gl-calls line")


def instructions(cmd, cwd, env):
    """Instructions of the program's own process in one run under callgrind."""
    counted = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null",
               "--child-silent-after-fork=yes"] + cmd
    _, _, err = run(counted, cwd, env)
    for line in err.splitlines():
        if "Collected :" in line:  # "==PID== Collected : N"
            return int(line.split(":")[-1])
    sys.exit(f"callgrind reported no instruction count for {' '.join(cmd)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--models", default="tiny,dog,1m")
    parser.add_argument("--threads", default="all,1")
    parser.add_argument("--keep", help="folder for the models and pictures (kept)")
    parser.add_argument("--instructions", action="store_true",
                        help="also count instructions under callgrind (one thread)")
    parser.add_argument("--text-cells", action="store_true",
                        help="also measure the plain program drawing the font's glyph cells")
    args = parser.parse_args()

    base = args.keep or tempfile.mkdtemp(prefix="rd-bench-")
    os.makedirs(base, exist_ok=True)
    b = os.path.abspath(args.build)  # the programs run in the model folders
    # Each program: its binary, its GL-counting build, its extra arguments.
    plain = (os.path.join(b, "tools/plain_gl_reference/plain_gl_reference"),
             os.path.join(b, "tools/perf/plain_gl_reference_gl_count"))
    programs = {
        "demo": (os.path.join(b, "tools/capture/roughdiffuse-capture"),
                 os.path.join(b, "tools/perf/capture_gl_count"), []),
        "plain": plain + ([],),
    }
    if args.text_cells:
        programs["cells"] = plain + (["--text-cells"],)

    def command(name, counting, frames):
        return ([programs[name][1 if counting else 0]] + programs[name][2] +
                ["--frames", str(frames), os.path.join(base, f"{name}-{frames}.png")])

    rows = []
    counted = []
    for model in args.models.split(","):
        folder = model_folder(base, model)
        frames = FRAMES[model]
        env0 = dict(os.environ, SDL_VIDEODRIVER="offscreen")
        env0.pop("LP_NUM_THREADS", None)
        calls = {}
        for name in programs:
            c1 = gl_calls(run(command(name, True, 1), folder, env0)[2])
            cn = gl_calls(run(command(name, True, 11), folder, env0)[2])
            calls[name] = (c1, (cn - c1) / 10)
        for threads in args.threads.split(","):
            env = dict(env0)
            if threads != "all":
                env["LP_NUM_THREADS"] = threads
            res = {n: {"t1": [], "per_frame": [], "rss": []} for n in programs}
            order = list(programs)
            for name in order:  # warm-up: file cache, shader cache
                run(command(name, False, 1), folder, env)
            for r in range(args.rounds):
                for name in (order if r % 2 == 0 else order[::-1]):
                    t1, rss, _ = run(command(name, False, 1), folder, env)
                    tn, _, _ = run(command(name, False, frames), folder, env)
                    res[name]["t1"].append(t1)
                    res[name]["per_frame"].append((tn - t1) / (frames - 1))
                    res[name]["rss"].append(rss)
                print(f"{model} threads={threads} round {r + 1}: " + "  ".join(
                    f"{n} t1 {res[n]['t1'][-1]:.0f} ms pf {res[n]['per_frame'][-1]:.3f} ms"
                    for n in order), file=sys.stderr, flush=True)
            med = {n: {k: statistics.median(v) for k, v in res[n].items()} for n in programs}
            rows.append((model, threads, med, calls))
        if args.instructions:
            env = dict(env0, LP_NUM_THREADS="1")
            n = COUNTED_FRAMES[model]
            counts = {}
            for name in programs:
                i1 = [instructions(command(name, False, 1), folder, env) for _ in range(2)][1]
                i_n = [instructions(command(name, False, n), folder, env) for _ in range(2)][1]
                counts[name] = (i1, (i_n - i1) / (n - 1))
            counted.append((model, counts))

    try:
        load = os.getloadavg()[0]
    except OSError:
        load = float("nan")
    print(f"\nmedians of {args.rounds} paired alternating rounds; load average {load:.1f}"
          f" on {os.cpu_count()} processors at the end\n")
    cells = args.text_cells
    print("| model | threads | first frame demo / plain (ms) | ratio "
          "| per frame demo / plain (ms) | ratio | peak MB demo / plain | ratio "
          "| GL calls per frame demo / plain | GL calls, 1-frame run |" +
          (" first frame cells (ms) | demo / cells | per frame cells (ms) | demo / cells "
           "| GL calls per frame cells |" if cells else ""))
    print("|---|---|---|---|---|---|---|---|---|---|" + ("---|" * 5 if cells else ""))
    for model, threads, med, calls in rows:
        d, p = med["demo"], med["plain"]
        line = (f"| {model} | {threads} | {d['t1']:.0f} / {p['t1']:.0f} | {d['t1'] / p['t1']:.2f} "
                f"| {d['per_frame']:.3f} / {p['per_frame']:.3f} "
                f"| {d['per_frame'] / p['per_frame']:.2f} "
                f"| {d['rss']:.0f} / {p['rss']:.0f} | {d['rss'] / p['rss']:.2f} "
                f"| {calls['demo'][1]:.0f} / {calls['plain'][1]:.0f} "
                f"| {calls['demo'][0]} / {calls['plain'][0]} |")
        if cells:
            c = med["cells"]
            line += (f" {c['t1']:.0f} | {d['t1'] / c['t1']:.2f} | {c['per_frame']:.3f} "
                     f"| {d['per_frame'] / c['per_frame']:.2f} | {calls['cells'][1]:.0f} |")
        print(line)
    if counted:
        print("\ninstructions (callgrind, LP_NUM_THREADS=1, the program's own process)\n")
        print("| model | 1-frame run demo / plain (M) | ratio | per frame demo / plain (M) | ratio |" +
              (" 1-frame run cells (M) | demo / cells | per frame cells (M) | demo / cells |"
               if cells else ""))
        print("|---|---|---|---|---|" + ("---|" * 4 if cells else ""))
        for model, c in counted:
            d, p = c["demo"], c["plain"]
            line = (f"| {model} | {d[0] / 1e6:.1f} / {p[0] / 1e6:.1f} | {d[0] / p[0]:.3f} "
                    f"| {d[1] / 1e6:.2f} / {p[1] / 1e6:.2f} | {d[1] / p[1]:.3f} |")
            if cells:
                t = c["cells"]
                line += (f" {t[0] / 1e6:.1f} | {d[0] / t[0]:.3f} "
                         f"| {t[1] / 1e6:.2f} | {d[1] / t[1]:.3f} |")
            print(line)


if __name__ == "__main__":
    main()
