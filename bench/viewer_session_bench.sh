#!/usr/bin/env bash
# The viewer as a user meets it, in a private desktop (Xvfb + openbox, 1280 x 1024): the time
# from starting vl3view on a report to its first page on the screen, for reports of several
# sizes, and the viewer's memory after paging through 500 pages of the largest-but-one.
# Builds Release into build/bench (VL3VIEW= another binary to measure instead).
#
#   bench/viewer_session_bench.sh [PAGES...]      (default 1000 10000 100000)
#
# Environment: RUNS (starts per size, best kept, default 3), TURNS (page turns, default 500),
# SESSION (a command that runs its arguments in a private desktop; without it the script
# runs on the DISPLAY it was started on, which must have a window manager), SHOT (a PNG
# path for a screenshot after the page turns).
# The first page counts as shown when the middle of the page area turns white; that one pixel
# is read from the X server every millisecond (bench/tools/first_paint.c, built here with cc
# and libX11), so figures are good to a few milliseconds. Reading the whole screen through
# `import` for every sample, as this script once did, took ~20 ms a sample and kept the X
# server busy while the viewer started.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build/bench}"
RUNS="${RUNS:-3}"
TURNS="${TURNS:-500}"
SIZES=("$@")
[ ${#SIZES[@]} -eq 0 ] && SIZES=(1000 10000 100000)
if [ -z "${VL3VIEW:-}" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL3_TESTS=OFF >/dev/null
    cmake --build "$BUILD" -j2 --target vl3view vl3-sample >/dev/null
    VL3VIEW="$BUILD/vl3view"
fi
SAMPLE="${SAMPLE:-$BUILD/vl3-sample}"
mkdir -p "$BUILD"
PROBE="$BUILD/first_paint"
cc -O2 -o "$PROBE" "$ROOT/bench/tools/first_paint.c" -lX11
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
for n in "${SIZES[@]}"; do "$SAMPLE" "$WORK/r$n.vl3" --pages "$n"; done

# The desktop session starts its command with an environment of its own.
{
    printf 'WORK=%q VL3VIEW=%q RUNS=%q TURNS=%q SHOT=%q PROBE=%q\n' "$WORK" "$VL3VIEW" "$RUNS" "$TURNS" "${SHOT:-}" "$PROBE"
    printf 'SIZES=%q\n' "${SIZES[*]}"
} >"$WORK/env.sh"
{
    echo '#!/usr/bin/env bash'
    echo "source $(printf '%q' "$WORK/env.sh")"
} >"$WORK/inner.sh"
cat >>"$WORK/inner.sh" <<'EOS'
set -u
# White in the middle of the page area: the first page is painted.
page_shown() {
    import -window root -crop 1x1+640+560 -depth 8 txt:- 2>/dev/null | tail -1 | grep -q '#FFFFFF'
}
first_page_ms() {
    local file=$1
    # The window of the run before must be gone from the screen.
    for _ in $(seq 400); do page_shown || break; sleep 0.005; done
    "$PROBE" 640 560 15000 "$VL3VIEW" "$file"
}
for n in $SIZES; do
    best=""
    for _ in $(seq "$RUNS"); do
        read -r pid ms <<<"$(first_page_ms "$WORK/r$n.vl3")"
        kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "first page painted, $n pages: ${best} ms"
done
# Memory after paging: the middle size (10,000 pages by default).
set -- $SIZES
n=${2:-$1}
read -r pid ms <<<"$(first_page_ms "$WORK/r$n.vl3")"
sleep 0.5
rss0=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
# The tool bar's next-page button (at 1280 x 1024, maximized), pressed once per page.
xdotool mousemove "${NEXT_BUTTON_X:-596}" "${NEXT_BUTTON_Y:-54}"
for _ in $(seq "$TURNS"); do xdotool click 1; sleep 0.02; done
sleep 2
rss1=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
hwm=$(awk '/VmHWM/ {print $2}' /proc/$pid/status)
import -window root "$WORK/after_turns.png" 2>/dev/null && cp "$WORK/after_turns.png" "${SHOT:-/dev/null}" 2>/dev/null
kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null
echo "viewer memory, $n pages: $((rss0 / 1024)) MB after the first page, $((rss1 / 1024)) MB after $TURNS page turns (peak $((hwm / 1024)) MB)"
EOS
chmod +x "$WORK/inner.sh"
if [ -n "${SESSION:-}" ]; then
    $SESSION "$WORK/inner.sh"
else
    "$WORK/inner.sh"
fi
