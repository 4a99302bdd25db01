#!/usr/bin/env python3
"""Cost of --record: picture cadence while dragging 1,000 shapes with real
input, with and without recording, and the size of the recording.

The diagram is the 10,000-box grid of drag_cadence.py (make_grid). The input
is real X input from xdotool (a screenplay cannot be recorded): four wheel
steps out to zoom 0.2, a rubber band over 25 rows (1,000 shapes), four steps
back to zoom 1, then one of the selected shapes dragged back and forth for
about ten seconds. The editor writes a "PERF render" line for every new
picture (VELMARIS_PERF_LOG); the intervals between the pictures of the drag
are compared between the editor with --record and without it, in alternating
rounds of the same run. The session ends with SIGTERM, which writes the
recording; its size per second of busy input is extrapolated to ten minutes.

  xvfb-run -a -s "-screen 0 1600x1200x24" bench/editor/record_bench.py [--rounds 3]
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def xdo(*args):
    subprocess.run(["xdotool", *args], check=True, stdout=subprocess.DEVNULL)


def window_id():
    for _ in range(100):
        r = subprocess.run(["xdotool", "search", "--name", "Velmaris"], capture_output=True, text=True)
        if r.returncode == 0 and r.stdout.strip():
            return r.stdout.split()[0]
        time.sleep(0.1)
    raise RuntimeError("no window")


def glide(wid, x1, y1, x2, y2, seconds):
    steps = max(1, int(seconds / 0.016))
    start = time.perf_counter()
    for i in range(1, steps + 1):
        x = x1 + (x2 - x1) * i // steps
        y = y1 + (y2 - y1) * i // steps
        xdo("mousemove", "--window", wid, str(x), str(y))
        delay = start + seconds * i / steps - time.perf_counter()
        if delay > 0:
            time.sleep(delay)


def session(wid, drag_seconds):
    """The person's input; returns (start, end) of the drag."""
    xdo("mousemove", "--window", wid, "500", "400")
    time.sleep(0.3)
    for _ in range(4):
        xdo("click", "5")
        time.sleep(0.15)
    time.sleep(0.3)
    xdo("mousemove", "--window", wid, "108", "184")
    xdo("mousedown", "1")
    glide(wid, 108, 184, 912, 684, 0.6)
    xdo("mouseup", "1")
    time.sleep(0.3)
    xdo("mousemove", "--window", wid, "500", "400")
    for _ in range(4):
        xdo("click", "4")
        time.sleep(0.15)
    time.sleep(0.3)
    xdo("mousemove", "--window", wid, "462", "414")
    xdo("mousedown", "1")
    time.sleep(0.3)
    begin = time.perf_counter()
    end_at = begin + drag_seconds
    while time.perf_counter() < end_at:
        glide(wid, 462, 414, 762, 514, 1.5)
        glide(wid, 762, 514, 462, 414, 1.5)
    end = time.perf_counter()
    xdo("mouseup", "1")
    time.sleep(0.5)
    return begin, end


def run(binary, diagram, record, drag_seconds):
    cmd = [binary, "--window-size", "1024x768"]
    if record:
        cmd += ["--record", record]
    cmd.append(diagram)
    env = dict(os.environ, VELMARIS_PERF_LOG="1", VELMARIS_RECOVERY="0")
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, bufsize=0)
    stamps = []

    def reader():
        buf = b""
        while True:
            chunk = os.read(proc.stderr.fileno(), 65536)
            if not chunk:
                break
            now = time.perf_counter()
            buf += chunk
            *lines, buf = buf.split(b"\n")
            stamps.extend(now for line in lines if line.startswith(b"PERF render"))

    t = threading.Thread(target=reader)
    t.start()
    wid = window_id()
    time.sleep(1.0)
    xdo("windowfocus", "--sync", wid)
    begin, end = session(wid, drag_seconds)
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=60)
    t.join()
    drag = [s for s in stamps if begin <= s <= end]
    intervals = [(b - a) * 1000.0 for a, b in zip(drag, drag[1:])]
    return intervals, end - begin


def summary(values):
    v = sorted(values)
    if not v:
        return "no pictures"
    p90 = v[min(len(v) - 1, int(0.9 * len(v)))]
    return f"{len(v):6d} pictures, median {statistics.median(v):6.1f} ms, p90 {p90:6.1f} ms"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--bin", default=os.path.join(here, "..", "..", "build", "bin"))
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--drag-seconds", type=float, default=9.0)
    args = ap.parse_args()

    work = tempfile.mkdtemp(prefix="velmaris-record-bench-")
    diagram = os.path.join(work, "drag.vlm")
    subprocess.run([os.path.join(args.bin, "make_grid"), "10000", diagram, "40", "100", "40"], check=True,
                   stdout=subprocess.DEVNULL)
    binary = os.path.join(args.bin, "velmaris")
    plain, recorded, sizes = [], [], []
    for r in range(args.rounds):
        order = [False, True] if r % 2 == 0 else [True, False]
        for with_record in order:
            record = os.path.join(work, f"r{r}.demo") if with_record else None
            intervals, seconds = run(binary, diagram, record, args.drag_seconds)
            if with_record:
                recorded.extend(intervals)
                with open(record, "rb") as f:
                    lines = f.read().split(b"\n")
                size = sum(len(l) + 1 for l in lines if l)
                # Header, closing checks and "finish" do not grow with the
                # length of the session.
                fixed = sum(len(l) + 1 for l in lines
                            if l.startswith((b"#", b"expect ", b"finish")))
                sizes.append((size, fixed, seconds))
            else:
                plain.extend(intervals)

    print(f"{args.rounds} rounds; intervals between pictures while dragging 1,000 shapes at zoom 1 (real input)")
    print(f"  without --record: {summary(plain)}")
    print(f"  with --record:    {summary(recorded)}")
    if plain and recorded:
        ratio = statistics.median(recorded) / statistics.median(plain)
        print(f"  median with / without: {ratio:.3f}")
    for size, fixed, seconds in sizes:
        # The steps of the whole session (zooms and rubber band included)
        # counted against the seconds of dragging alone, plus the fixed part:
        # ten minutes of such dragging.
        estimate = fixed + (size - fixed) / seconds * 600
        print(f"  recording: {size} bytes ({fixed} fixed) for {seconds:.1f} s of dragging "
              f"-> {estimate / 1e6:.2f} MB for 10 minutes of it")
    shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
