#!/usr/bin/env bash
# Growth of time and memory with input size, for each kind of hostile input: every
# doubling of the input should cost at most about double. Files come from the hostile
# corpus generator at three scales; each command runs the vl3 of a Release build.
#
#   bench/growth_bench.sh [SCALE...]      (default 0.5 1 2)
#
# Environment: BUILD_DIR (default build/bench), RUNS (runs per command, best kept, default 3),
# VL3 (a vl3 binary to use instead of building one).
set -euo pipefail

ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build/bench}"
RUNS="${RUNS:-3}"
SCALES=("$@")
[ ${#SCALES[@]} -eq 0 ] && SCALES=(0.5 1 2)

if [ -z "${VL3:-}" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL3_TESTS=OFF >/dev/null
    cmake --build "$BUILD" -j2 --target vl3 >/dev/null
    VL3="$BUILD/vl3"
fi

WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

# name of the corpus file, command, what one unit of scale means
CASES=(
  "deep_components|info|40,000 nested bands"
  "deep_components|render|40,000 nested bands"
  "deep_outline|info|30,000 outline levels"
  "long_line|render|a 100,000-character line"
  "long_line|find|a 100,000-character line"
  "justified_words|render|25,000 justified words"
  "tag_groups|render|20,000 tag groups"
  "many_lines|render|50,000 text lines"
  "many_objects|info|16,000 source objects with aliases"
  "many_objects|render|16,000 source objects with aliases"
  "aligned_views|render|30,000 left-aligned views in one band"
  "flowto_objects|save|16,000 memos flowing into each other"
  "many_pages|info|20,000 pages"
  "many_anchors|info|100,000 anchors"
  "bomb_elements|info|200 MB of <a/> (refused)"
)

# Best processor time (user + system, s; steadier than wall time on a shared machine) and
# the peak memory (KB) of that run.
measure() {
    local best="" kb="" t u sy m
    for _ in $(seq "$RUNS"); do
        /usr/bin/time -o "$WORK/t" -f "%U %S %M" "$@" >/dev/null 2>&1 || true
        read -r u sy m <<<"$(tail -1 "$WORK/t")"
        t=$(awk -v a="$u" -v b="$sy" 'BEGIN { printf "%.2f", a + b }')
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; kb=$m; fi
    done
    echo "$best $kb"
}

for s in "${SCALES[@]}"; do
    python3 "$ROOT/tests/hostile/make_hostile.py" "$WORK/s$s" --scale "$s" >/dev/null
done

printf "%-16s %-7s %-40s" "file" "command" "scale 1 is"
for s in "${SCALES[@]}"; do printf " | %6s: %7s %8s" "x$s" "time" "peak"; done
printf " | time ratio per doubling\n"
for c in "${CASES[@]}"; do
    IFS='|' read -r name cmd unit <<<"$c"
    printf "%-16s %-7s %-40s" "$name" "$cmd" "$unit"
    prev=""
    ratios=""
    for s in "${SCALES[@]}"; do
        f="$WORK/s$s/$name.vl3"
        case $cmd in
            info) args=(info "$f") ;;
            render) args=(render "$f" "$WORK/out.png") ;;
            find) args=(find "$f" x) ;;
            save) args=(save "$f" "$WORK/out.vl3") ;;
        esac
        read -r t kb <<<"$(measure "$VL3" --quiet "${args[@]}")"
        printf " | %6s: %6ss %6sMB" "x$s" "$t" "$((kb / 1024))"
        if [ -n "$prev" ]; then ratios+=" $(awk -v a="$t" -v b="$prev" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"; fi
        prev=$t
    done
    printf " |%s\n" "$ratios"
done
