#!/usr/bin/env bash
# Find's figures on a generated report (default 10,000 pages): first hit after the query,
# every hit of a 20,000-hit search and a search without hits, through the window's search
# thread and as the command line runs them; also `vl3 find` as a whole process. Builds
# Release into build/bench.
#
#   bench/find_bench.sh [PAGES]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build/bench}"
PAGES="${1:-10000}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL3_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target vl3 vl3-sample bench_find bench_find_panel >/dev/null
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$BUILD/vl3-sample" "$WORK/report.vl3" --pages "$PAGES" >/dev/null
VL3_BENCH_FILE="$WORK/report.vl3" "$BUILD/bench_find"
"$BUILD/bench_find_panel"
for q in 硬碟 不存在的字; do
  /usr/bin/time -f "vl3 find $q: %e s, %M KB" "$BUILD/vl3" find "$WORK/report.vl3" "$q" | wc -l | sed 's/^/  lines: /'
done
