#!/usr/bin/env bash
# The viewer's figures on a generated report (default 10,000 pages): first page after the
# load, page turn, zoom change and a scrolling frame. Builds Release into build/bench.
#
#   bench/viewer_bench.sh [PAGES]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build/bench}"
PAGES="${1:-10000}"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL3_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target vl3-sample bench_viewer >/dev/null
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$BUILD/vl3-sample" "$WORK/report.vl3" --pages "$PAGES" >/dev/null
VL3_BENCH_FILE="$WORK/report.vl3" "$BUILD/bench_viewer" --benchmark_min_time=0.5
