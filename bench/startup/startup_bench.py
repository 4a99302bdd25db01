#!/usr/bin/env python3
"""Whole-process timings of the editor, measured side by side in one run.

Each round starts every candidate once (in a rotating order, so that a noisy
neighbour on the machine hits all of them alike) and records the wall time from
start to exit and the peak resident memory. The editor runs in test mode with a
screenplay that finishes at once: it opens the diagram, draws its first frame
(the quit turn is still rendered) and exits.

  start-up:  startup_bench.py                 (empty diagram, against the bare
                                               reference program start_reference)
  a diagram: startup_bench.py --diagram F.vlm [--baseline OLD_BIN_DIR]

Run it under xvfb-run (or on a desktop). --baseline names the bin/ folder of
another build (for example today's main) to compare with. Prints medians and
ratios against the first candidate.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time


def run_once(cmd, env):
    start = time.perf_counter()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    return elapsed, usage.ru_maxrss / 1024.0, proc.returncode


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", default=os.path.join(here, "..", "..", "build", "bin"))
    ap.add_argument("--baseline", help="bin/ folder of another build to compare with")
    ap.add_argument("--diagram", help="diagram to open (default: an empty one)")
    ap.add_argument("--rounds", type=int, default=10)
    ap.add_argument("--gl", action="store_true", help="also run the editor with VELMARIS_RENDERER=accelerated")
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="velmaris-startup-")
    demo = os.path.join(work, "finish.demo")
    with open(demo, "w") as f:
        f.write("finish\n")
    diagram = args.diagram
    if not diagram:
        diagram = os.path.join(work, "empty.vlm")
        with open(diagram, "w") as f:
            f.write('<?xml version="1.0" encoding="utf-8"?>\n<Map>\n</Map>\n')
    diagram = os.path.abspath(diagram)

    env = dict(os.environ)
    env.pop("VELMARIS_RENDERER", None)
    candidates = []
    if not args.diagram:
        candidates.append(("reference", [os.path.join(args.bin, "start_reference")], env))
    editor = lambda b: [os.path.join(b, "velmaris"), "--testmode", "--demo", demo, diagram]
    candidates.append(("velmaris", editor(args.bin), env))
    if args.gl:
        candidates.append(("velmaris (OpenGL forced)", editor(args.bin), dict(env, VELMARIS_RENDERER="accelerated")))
    if args.baseline:
        candidates.append(("baseline", editor(args.baseline), env))

    times = {name: [] for name, _, _ in candidates}
    rss = {name: [] for name, _, _ in candidates}
    for r in range(args.rounds):
        order = candidates[r % len(candidates):] + candidates[:r % len(candidates)]
        for name, cmd, cenv in order:
            t, m, code = run_once(cmd, cenv)
            if code != 0:
                print(f"{name}: exit code {code}", file=sys.stderr)
                return 1
            times[name].append(t)
            rss[name].append(m)

    first = candidates[0][0]
    base_t = statistics.median(times[first])
    base_m = statistics.median(rss[first])
    print(f"{args.rounds} paired rounds, diagram {os.path.basename(diagram)}")
    print(f"{'candidate':28} {'median s':>9} {'ratio':>6} {'peak MiB':>9} {'ratio':>6}")
    for name, _, _ in candidates:
        t = statistics.median(times[name])
        m = statistics.median(rss[name])
        print(f"{name:28} {t:9.3f} {t / base_t:6.2f} {m:9.1f} {m / base_m:6.2f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
