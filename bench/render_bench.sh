#!/usr/bin/env bash
# Renders a busy generated page at zoom 1 and 2 and prints pages per second.
#   bench/render_bench.sh            (BUILD_DIR=build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL3_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target vl3-sample bench_render >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$BUILD_DIR/vl3-sample" "$work/sample.vl3" --pages 12 >/dev/null
VL3_BENCH_FILE="$work/sample.vl3" "$BUILD_DIR/bench_render" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true
