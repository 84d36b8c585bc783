#!/usr/bin/env bash
# Searching and exporting a 10,000-page report, the two runs that grow with the page count:
#   - find of a word that occurs nowhere (every page must be ruled out): goal at most 3 s;
#   - PDF export: peak memory (goal at most 100 MiB, whatever the page count) and pages per
#     second, next to the peak memory of only opening the report.
# Builds Release into build/bench.
#
#   bench/find_pdf_bench.sh [PAGES]      (default 10000)
#
# Environment: BUILD_DIR (default build/bench), RUNS (timed runs of find, default 3).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build/bench}"
PAGES="${1:-10000}"
RUNS="${RUNS:-3}"

cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL3_TESTS=OFF >/dev/null
cmake --build "$BUILD" -j2 --target vl3 vl3-sample >/dev/null

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
FILE="$WORK/report.vl3"
"$BUILD/vl3-sample" "$FILE" --pages "$PAGES"

# "wall user maxrss_kb" of one run of a command.
measure() {
    /usr/bin/time -f '%e %U %M' -o "$WORK/time.txt" "$@" >/dev/null
    cat "$WORK/time.txt"
}

best_find=""
for _ in $(seq "$RUNS"); do
    read -r wall user _ < <(measure "$BUILD/vl3" find "$FILE" "no such words anywhere")
    if [ -z "$best_find" ] || awk -v t="$wall" -v b="$best_find" 'BEGIN { exit !(t < b) }'; then
        best_find=$wall
        best_find_user=$user
    fi
done
read -r _ _ open_kb < <(measure "$BUILD/vl3" info "$FILE")
read -r pdf_wall pdf_user pdf_kb < <(measure "$BUILD/vl3" export pdf "$FILE" "$WORK/out.pdf" --quiet)

verdict() { if awk -v v="$1" -v l="$2" 'BEGIN { exit !(v <= l) }'; then echo "met"; else echo "MISSED"; fi; }
MiB() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
rate() { awk -v p="$PAGES" -v s="$1" 'BEGIN { printf "%.0f", p / s }'; }

row() { printf '%-40s %14s   %s\n' "$@"; }
echo "== $PAGES pages =="
row "measure" "value" "goal"
row "vl3 find, no hit (best of $RUNS, wall)" "${best_find}s" "<= 3 s $(verdict "$best_find" 3)"
row "vl3 find, no hit (CPU)" "${best_find_user}s" ""
row "vl3 export pdf: peak RSS" "$(MiB "$pdf_kb")MiB" "<= 100 MiB $(verdict "$(MiB "$pdf_kb")" 100)"
row "vl3 info (opening only): peak RSS" "$(MiB "$open_kb")MiB" "(for reference)"
row "vl3 export pdf: pages per second (wall)" "$(rate "$pdf_wall")" "(about 930 before spooling)"
row "vl3 export pdf: pages per second (CPU)" "$(rate "$pdf_user")" ""
row "PDF size" "$(MiB $(( $(stat -c %s "$WORK/out.pdf") / 1024 )))MiB" ""
