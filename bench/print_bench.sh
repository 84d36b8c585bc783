#!/usr/bin/env bash
# Printing a long generated report on a CUPS file queue: pages per second from the start of
# `vl3 print` to the job's completion, against our PDF export of the same pages (the same
# drawing path); the size of the submitted document; peak memory at two page counts (it
# must not grow with the page count).
#
#   sudo bench/print_bench.sh [PAGES]      (default 1000; needs root for the private cupsd)
#
# Environment: BUILD_DIR (default build/bench, Release), RUNS (default 3), QUEUE (vl3-pdf,
# a PDF queue; vl3-laser goes through ghostscript to PostScript and is far slower).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build/bench}"
PAGES="${1:-1000}"
RUNS="${RUNS:-3}"
QUEUE="${QUEUE:-vl3-pdf}"
[ "$(id -u)" -eq 0 ] || { echo "print_bench: needs root to start a private CUPS server" >&2; exit 1; }

if [ ! -x "$BUILD/vl3" ] || [ -z "${BUILD_DIR:-}" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL3_TESTS=OFF >/dev/null
    cmake --build "$BUILD" -j2 --target vl3 vl3-sample >/dev/null
fi

WORK="$(mktemp -d)"
chmod 755 "$WORK"  # the server's filters run as lp and read from here
SERVER="$WORK/cups"
trap 'bash "$ROOT/scripts/cups-test-server.sh" stop "$SERVER"; rm -rf "$WORK"' EXIT
bash "$ROOT/scripts/cups-test-server.sh" start "$SERVER" >/dev/null
export CUPS_SERVER="$SERVER/cups.sock"
FILE="$WORK/report.vl3"
SMALL="$WORK/small.vl3"
"$BUILD/vl3-sample" "$FILE" --pages "$PAGES" >/dev/null
"$BUILD/vl3-sample" "$SMALL" --pages $((PAGES / 10)) >/dev/null

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }
best() {  # best of the times given
    printf '%s\n' "$@" | sort -g | head -1
}

# Wall and CPU seconds of a command, best of RUNS ("WALL CPU").
timed() {
    local out=() w c
    for _ in $(seq "$RUNS"); do
        /usr/bin/time -f "%e %U %S" -o "$WORK/time.txt" "$@" >/dev/null
        read -r w u s <"$WORK/time.txt"
        out+=("$w $(awk -v u="$u" -v s="$s" 'BEGIN { printf "%.2f", u + s }')")
    done
    printf '%s\n' "${out[@]}" | sort -g | head -1
}

# Our PDF export of the same pages, and the print document alone (print to file).
read -r T_EXPORT C_EXPORT <<<"$(timed "$BUILD/vl3" --quiet export pdf "$FILE" "$WORK/export.pdf")"
read -r T_FILE C_FILE <<<"$(timed "$BUILD/vl3" --quiet print "$FILE" --to-file "$WORK/print.pdf")"

# A job on the queue, from the start of the command to the job's completion.
t=()
for _ in $(seq "$RUNS"); do
    t0=$(now)
    "$BUILD/vl3" --quiet print "$FILE" --printer "$QUEUE"
    while lpstat -o "$QUEUE" 2>/dev/null | grep -q .; do
        if lpstat -p "$QUEUE" | grep -q "Filter failed"; then
            echo "print_bench: the job failed on $QUEUE; see $SERVER/logs/error_log" >&2
            cp "$SERVER/logs/error_log" "$ROOT/build/print_bench_error_log" 2>/dev/null || true
            exit 1
        fi
        sleep 0.05
    done
    t+=("$(since "$t0")")
done
T_JOB=$(best "${t[@]}")

rss() { /usr/bin/time -v "$BUILD/vl3" --quiet print "$1" --to-file "$WORK/rss.pdf" 2>&1 >/dev/null |
    awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}'; }
RSS_SMALL=$(rss "$SMALL")
RSS_LARGE=$(rss "$FILE")

pps() { awk -v p="$PAGES" -v t="$1" 'BEGIN { printf "%.1f", p / t }'; }
echo "pages                         $PAGES"
echo "export pdf                    ${T_EXPORT} s   $(pps "$T_EXPORT") pages/s   cpu ${C_EXPORT} s   $(stat -c %s "$WORK/export.pdf") bytes"
echo "print to file (document)      ${T_FILE} s   $(pps "$T_FILE") pages/s   cpu ${C_FILE} s   $(stat -c %s "$WORK/print.pdf") bytes"
echo "print job on $QUEUE        ${T_JOB} s   $(pps "$T_JOB") pages/s   (start to completion)"
echo "peak RSS print, $((PAGES / 10)) pages      ${RSS_SMALL} kB"
echo "peak RSS print, $PAGES pages     ${RSS_LARGE} kB"
