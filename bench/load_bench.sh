#!/usr/bin/env bash
# Opening a 10,000-page report: load time against `gzip -dc` of the same file, and peak
# memory against the size of the uncompressed XML. Builds Release into build/bench.
#
#   bench/load_bench.sh [PAGES]      (default 10000)
#
# Environment: BUILD_DIR (default build/bench), RUNS (timed runs per command, default 5).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build/bench}"
PAGES="${1:-10000}"
RUNS="${RUNS:-5}"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL3_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target vl3 vl3-sample bench_load >/dev/null

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
FILE="$WORK/report.vl3"
"$BUILD/vl3-sample" "$FILE" --pages "$PAGES"

# Best wall time of RUNS runs of a command, in seconds.
best_time() {
    local best="" t0 t1 t
    for _ in $(seq "$RUNS"); do
        t0=$(date +%s.%N)
        "$@" >/dev/null
        t1=$(date +%s.%N)
        t=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')
        if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    printf '%.3f' "$best"
}

COMPRESSED=$(stat -c %s "$FILE")
XML=$(gzip -dc "$FILE" | wc -c)
T_GZIP=$(best_time gzip -dc "$FILE")
T_INFO=$(best_time "$BUILD/vl3" info "$FILE")
RSS_KB=$(/usr/bin/time -v "$BUILD/vl3" info "$FILE" 2>&1 >/dev/null | awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}')
RSS=$((RSS_KB * 1024))

echo "== in-process (Google Benchmark) =="
VL3_BENCH_FILE="$FILE" "$BUILD/bench_load" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
    | tee "$WORK/bench.txt"
# Mean real times in milliseconds.
T_INFLATE_MS=$(awk '/^BM_Inflate[^ ]*_mean / {print $2}' "$WORK/bench.txt")
T_LOAD_MS=$(awk '/^BM_Load[^ ]*_mean / {print $2}' "$WORK/bench.txt")
T_CLOSE_MS=$(awk '/^BM_Load[^ ]*_mean / { for (i = 1; i <= NF; ++i) if ($i ~ /^close_ms=/) { sub(/close_ms=/, "", $i); print $i } }' "$WORK/bench.txt")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# verdict VALUE LIMIT STRICT: "met" when VALUE <= LIMIT (VALUE < LIMIT when STRICT is 1).
verdict() {
    if awk -v v="$1" -v l="$2" -v s="$3" 'BEGIN { exit !(s ? v < l : v <= l) }'; then echo "met"; else echo "MISSED"; fi
}
MB() { awk -v a="$1" 'BEGIN { printf "%.1f", a / 1048576 }'; }
T_GZIP_MS=$(awk -v s="$T_GZIP" 'BEGIN { printf "%.1f", s * 1000 }')
T_INFO_MS=$(awk -v s="$T_INFO" 'BEGIN { printf "%.1f", s * 1000 }')
R_INFO=$(ratio "$T_INFO_MS" "$T_GZIP_MS")
R_LOAD=$(ratio "$T_LOAD_MS" "$T_GZIP_MS")
R_INPROC=$(ratio "$T_LOAD_MS" "$T_INFLATE_MS")
R_MEM=$(ratio "$RSS" "$XML")

row() { printf '%-36s %10s   %-26s %10s   %6s  %s\n' "$@"; }
echo
echo "== $PAGES pages: $(MB "$COMPRESSED") MiB compressed, $(MB "$XML") MiB of XML =="
row "measure" "value" "against" "value" "ratio" "goal"
row "open: BM_Load (LoadFromFile)" "${T_LOAD_MS}ms" "gzip -dc > /dev/null" "${T_GZIP_MS}ms" "${R_LOAD}x" "<= 2x $(verdict "$R_LOAD" 2 0)"
row "vl3 info, whole process" "${T_INFO_MS}ms" "gzip -dc > /dev/null" "${T_GZIP_MS}ms" "${R_INFO}x" "<= 2x $(verdict "$R_INFO" 2 0)"
row "open: BM_Load (LoadFromFile)" "${T_LOAD_MS}ms" "BM_Inflate (zlib only)" "${T_INFLATE_MS}ms" "${R_INPROC}x" "(for reference)"
row "close: freeing the loaded report" "${T_CLOSE_MS}ms" "" "" "" "(inside vl3 info's time)"
row "peak RSS of vl3 info" "$(MB "$RSS")MiB" "uncompressed XML" "$(MB "$XML")MiB" "${R_MEM}x" "< 3x $(verdict "$R_MEM" 3 1)"
