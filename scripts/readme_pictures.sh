#!/usr/bin/env bash
# Draws the pictures of the README from the built program:
#   docs/editor.png    the editor with the demo diagram, a screenshot of its
#                      window taken under Xvfb
#   docs/rundgang.png  the demo diagram exported with --export
#   scripts/readme_pictures.sh [build-dir]
# Needs xvfb-run, xdotool and ImageMagick's import (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
exe="$build/bin/velmaris"
diagram="$build/bin/demo/rundgang.vlm"
out=docs
[ -x "$exe" ] || { echo "no $exe: build first (scripts/build.sh $build)" >&2; exit 1; }
mkdir -p "$out"

# Inside one Xvfb: start the editor, wait for its window, let it draw, capture
# exactly that window, then end the editor.
xvfb-run -a -s "-screen 0 1600x1200x24" bash -s "$exe" "$diagram" "$out/editor.png" <<'INNER'
set -euo pipefail
exe=$1 diagram=$2 shot=$3
"$exe" --window-size 1100x720 "$diagram" >/dev/null 2>&1 &
pid=$!
win=$(timeout 20 xdotool search --sync --name '^Velmaris')
sleep 2
import -window "$win" "$shot"
# SDL turns the termination signal into a quit request: a normal end.
kill -TERM "$pid"
wait "$pid" || true
INNER

# The debug log (standard output) is not wanted here; the result line is on
# standard error.
"$exe" --export "$out/rundgang.png" "$diagram" >/dev/null
ls -l "$out"/editor.png "$out"/rundgang.png
