#!/usr/bin/env bash
# Whole-process export timings: Velmaris against Dia (PNG, SVG, PDF) and
# Graphviz neato (SVG) on the same N-box grid, median of 5 runs each (the two
# programs run alternately, so both see the same load), with
# the ratio Velmaris / peer and the peak resident memory of both.
#   bench/export/export_bench.sh [build-dir] [N...]      (default: build 2000 10000)
# Needs the Debian packages dia and graphviz (benchmark only).
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${1:-build}"; shift || true
sizes=("$@"); [ ${#sizes[@]} -eq 0 ] && sizes=(2000 10000)
runs=5

velmaris="$build/bin/velmaris"
gen="$build/bin/make_export_grid"
stats="$build/bin/proc_stats"
for tool in "$velmaris" "$gen" "$stats"; do
  [ -x "$tool" ] || { echo "missing $tool: build first (cmake --build $build)" >&2; exit 2; }
done
command -v dia >/dev/null || { echo "dia is not installed (apt-get install dia)" >&2; exit 2; }
command -v neato >/dev/null || { echo "graphviz is not installed (apt-get install graphviz)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Dia wants a writable home and must not find a display.
export HOME="$work/home"; mkdir -p "$HOME"
unset DISPLAY

# medians "<seconds> <rss> <code>"...: the median seconds and the median RSS.
medians() {
  local mid=$((($# + 1) / 2))
  printf '%.3f %d' "$(printf '%s\n' "$@" | awk '{print $1}' | sort -g | sed -n "${mid}p")" \
    "$(printf '%s\n' "$@" | awk '{print $2}' | sort -n | sed -n "${mid}p")"
}

# paired_medians "<cmd A...>" -- "<cmd B...>": runs A and B alternately $runs
# times each, so that both see the same load; prints
# "medianA_seconds medianA_rss_kib medianB_seconds medianB_rss_kib".
paired_medians() {
  local a=() b=() i
  while [ "$1" != -- ]; do a+=("$1"); shift; done; shift
  b=("$@")
  local la=() lb=() line code
  for ((i = 0; i < runs; i++)); do
    for side in a b; do
      if [ $side = a ]; then line=$("$stats" "${a[@]}"); else line=$("$stats" "${b[@]}"); fi
      code=${line##* }
      if [ "$code" != 0 ]; then echo "failed ($code): $side" >&2; exit 1; fi
      if [ $side = a ]; then la+=("$line"); else lb+=("$line"); fi
    done
  done
  echo "$(medians "${la[@]}") $(medians "${lb[@]}")"
}

printf '%-6s %-4s %10s %10s %8s %12s %12s\n' N fmt velmaris_s peer_s ratio velmaris_MiB peer_MiB
for n in "${sizes[@]}"; do
  "$gen" "$n" "$work/grid.vlm" "$work/grid.dia" "$work/grid.dot"
  for fmt in png svg pdf; do
    read -r vt vm dt dm < <(paired_medians "$velmaris" --export "$work/v.$fmt" "$work/grid.vlm" -- \
      dia -n -t "cairo-$fmt" -e "$work/d.$fmt" "$work/grid.dia")
    printf '%-6s %-4s %10.3f %10.3f %8.2f %12.1f %12.1f   (Dia)\n' "$n" "$fmt" "$vt" "$dt" \
      "$(awk -v a="$vt" -v b="$dt" 'BEGIN{print a/b}')" "$(awk -v k="$vm" 'BEGIN{print k/1024}')" \
      "$(awk -v k="$dm" 'BEGIN{print k/1024}')"
    if [ "$fmt" = svg ]; then
      read -r vt vm gt gm < <(paired_medians "$velmaris" --export "$work/v.$fmt" "$work/grid.vlm" -- \
        neato -n2 -Tsvg -o "$work/g.svg" "$work/grid.dot")
      printf '%-6s %-4s %10.3f %10.3f %8.2f %12.1f %12.1f   (Graphviz neato)\n' "$n" "$fmt" "$vt" "$gt" \
        "$(awk -v a="$vt" -v b="$gt" 'BEGIN{print a/b}')" "$(awk -v k="$vm" 'BEGIN{print k/1024}')" \
        "$(awk -v k="$gm" 'BEGIN{print k/1024}')"
    fi
  done
done
