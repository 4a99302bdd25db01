#!/usr/bin/env python3
"""Time between picture updates while a screenplay drags 1,000 shapes at zoom 1.

Generates a grid of 10,000 rectangles (40 x 40 units, 40 to a row, 100 units
apart) with 10,000 connections; the editor centres it in its canvas at zoom 1.
The screenplay zooms out to 0.2 (four wheel steps), selects 25 rows (1,000 shapes) with a rubber
band, zooms back to 1 and drags one of them (and so the whole selection) back
and forth for a few seconds. The editor writes a "PERF render" line to standard
error for every new picture (VELMARIS_PERF_LOG); this script stamps each line as
it arrives and reports the intervals between the pictures of the drag (median
and 90th percentile).

  xvfb-run -a -s "-screen 0 1600x1200x24" bench/editor/drag_cadence.py [--baseline OLD_BIN_DIR]

With --baseline the same screenplay runs on another build (for example today's
main) in alternating rounds.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

SCREENPLAY = """window Velmaris
wait 0.5
move 500 400 0.2
wheel -1
wheel -1
wheel -1
wheel -1
wait 0.3
move 108 184 0.2
mouse_down
move 912 684 0.6
mouse_up
wait 0.3
move 500 400 0.2
wheel 1
wheel 1
wheel 1
wheel 1
wait 0.3
move 462 414 0.2
mouse_down
wait 0.3
move 762 514 1.5
move 462 414 1.5
move 762 514 1.5
mouse_up
wait 0.5
finish
"""


def renders(cmd, env):
    """Runs the editor; returns the arrival times of its PERF render lines."""
    stamps = []
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, bufsize=0)
    buf = b""
    while True:
        chunk = proc.stderr.read1(65536) if hasattr(proc.stderr, "read1") else os.read(proc.stderr.fileno(), 65536)
        if not chunk:
            break
        now = time.perf_counter()
        buf += chunk
        *lines, buf = buf.split(b"\n")
        for line in lines:
            if line.startswith(b"PERF render"):
                stamps.append(now)
    code = proc.wait()
    return code, stamps


def drag_intervals(stamps):
    """Intervals (ms) of the longest run of pictures less than 250 ms apart."""
    best, run = [], []
    for a, b in zip(stamps, stamps[1:]):
        gap = (b - a) * 1000.0
        if gap < 250:
            run.append(gap)
        else:
            if len(run) > len(best):
                best = run
            run = []
    return run if len(run) > len(best) else best


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", default=os.path.join(here, "..", "..", "build", "bin"))
    ap.add_argument("--baseline", help="bin/ folder of another build to compare with")
    ap.add_argument("--rounds", type=int, default=3)
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="velmaris-drag-")
    diagram = os.path.join(work, "drag.vlm")
    subprocess.run([os.path.join(args.bin, "make_grid"), "10000", diagram, "40", "100", "40"], check=True)
    demo = os.path.join(work, "drag.demo")
    with open(demo, "w") as f:
        f.write(SCREENPLAY)

    env = dict(os.environ, VELMARIS_PERF_LOG="1")
    candidates = [("velmaris", args.bin)]
    if args.baseline:
        candidates.append(("baseline", args.baseline))
    results = {name: [] for name, _ in candidates}
    for r in range(args.rounds):
        for name, folder in (candidates if r % 2 == 0 else candidates[::-1]):
            cmd = [os.path.join(folder, "velmaris"), "--testmode", "--demo", demo, diagram]
            code, stamps = renders(cmd, env)
            if code != 0:
                print(f"{name}: exit code {code} (screenplay failed)", file=sys.stderr)
                return 1
            results[name].extend(drag_intervals(stamps))

    print(f"{args.rounds} rounds; intervals between pictures while dragging 1,000 shapes at zoom 1")
    print(f"{'candidate':12} {'pictures':>9} {'median ms':>10} {'p90 ms':>8}")
    for name, _ in candidates:
        v = sorted(results[name])
        if not v:
            print(f"{name:12} no pictures during the drag")
            continue
        p90 = v[min(len(v) - 1, int(0.9 * len(v)))]
        print(f"{name:12} {len(v):9d} {statistics.median(v):10.1f} {p90:8.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
