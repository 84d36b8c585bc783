#!/usr/bin/env bash
# Exporting a generated report to HTML, RTF, the Excel XML spreadsheet and the workbook,
# against our PDF export of the same pages: pages per second and peak memory of the whole
# `vl3 export` process. Two report sizes show how memory grows with the page count.
# Builds Release into build/bench.
#
#   bench/table_export_bench.sh [PAGES...]      (default: 500 2000)
#
# Environment: BUILD_DIR (default build/bench).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build/bench}"
SIZES=("$@")
[ ${#SIZES[@]} -gt 0 ] || SIZES=(500 2000)

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL3_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target vl3 vl3-sample >/dev/null

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

printf '%-6s %6s %9s %10s %10s %12s\n' format pages seconds pages/s peak_MB output_MB
for pages in "${SIZES[@]}"; do
    FILE="$WORK/report_$pages.vl3"
    "$BUILD/vl3-sample" "$FILE" --pages "$pages" >/dev/null
    for fmt in pdf html rtf xml xlsx; do
        out="$WORK/out_$pages.$fmt"
        /usr/bin/time -f '%e %M' -o "$WORK/time" "$BUILD/vl3" --quiet export "$fmt" "$FILE" "$out"
        read -r secs rss_kb <"$WORK/time"
        size=$(du -sb "$out" | cut -f1)
        [ "$fmt" = html ] && size=$((size + $(du -sb "${out%.*}.files" | cut -f1)))
        awk -v f="$fmt" -v p="$pages" -v s="$secs" -v r="$rss_kb" -v o="$size" \
            'BEGIN { printf "%-6s %6d %9.2f %10.1f %10.1f %12.1f\n", f, p, s, (s > 0 ? p / s : 0), r / 1024, o / 1048576 }'
        rm -rf "$out" "${out%.*}.files"
    done
done
