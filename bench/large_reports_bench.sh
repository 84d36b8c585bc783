#!/usr/bin/env bash
# Large reports from the command line, side by side in one run: opening a listing of short
# difference elements and a long sample report against `gzip -dc`, what the loaded report
# holds against its XML, find of a word that occurs nowhere against opening, the PDF export's
# peak memory, and the bombs of the hostile corpus. Builds Release into build/bench.
#
#   bench/large_reports_bench.sh [LISTING_PAGES] [REPORT_PAGES]     (default 10000 100000)
#
# Environment: RUNS (best of, default 3), PDF_PAGES (pages of the PDF export, default all),
# VL3 (a vl3 binary to measure instead of building one; the files still come from this
# tree's vl3-sample, SAMPLE to name another).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD="${BUILD_DIR:-$ROOT/build/bench}"
LISTING="${1:-10000}"
PAGES="${2:-100000}"
RUNS="${RUNS:-3}"
if [ -z "${VL3:-}" ] || [ -z "${SAMPLE:-}" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL3_TESTS=OFF >/dev/null
    cmake --build "$BUILD" -j2 --target vl3 vl3-sample >/dev/null
fi
VL3="${VL3:-$BUILD/vl3}"
SAMPLE="${SAMPLE:-$BUILD/vl3-sample}"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
"$SAMPLE" "$WORK/listing.vl3" --listing --pages "$LISTING"
"$SAMPLE" "$WORK/report.vl3" --pages "$PAGES"
python3 "$ROOT/tests/hostile/make_hostile.py" "$WORK/hostile" --only bomb >/dev/null

# Best wall time (s) of RUNS runs, and the peak memory (KB) of that run.
measure() {
    local best="" kb="" t m
    for _ in $(seq "$RUNS"); do
        /usr/bin/time -o "$WORK/t" -f "%e %M" "$@" >/dev/null 2>&1 || true
        read -r t m <<<"$(tail -1 "$WORK/t")"
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; kb=$m; fi
    done
    echo "$best $kb"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
MB() { awk -v a="$1" 'BEGIN { printf "%.0f", a / 1024 }'; }
row() { printf '%-52s %10s %10s   %s\n' "$@"; }

xml_kb() { echo $(( $(gzip -dc "$1" | wc -c) / 1024 )); }
row "figure" "time s" "peak MB" "ratio"
for f in listing report; do
    file="$WORK/$f.vl3"
    read -r tg _ <<<"$(measure gzip -dc "$file")"
    read -r ti ki <<<"$(measure "$VL3" --quiet info "$file")"
    xkb=$(xml_kb "$file")
    row "gzip -dc, $f ($(MB "$xkb") MB of XML)" "$tg" "" ""
    row "vl3 info, $f" "$ti" "$(MB "$ki")" "$(ratio "$ti" "$tg")x gzip, $(ratio "$ki" "$xkb")x XML"
    if [ "$f" = listing ]; then
        read -r tf kf <<<"$(measure "$VL3" --quiet find "$file" zqxjv)"
        row "vl3 find (no hit), $f" "$tf" "$(MB "$kf")" "$(ratio "$tf" "$ti")x vl3 info"
    fi
done
pdf_range=()
[ -n "${PDF_PAGES:-}" ] && pdf_range=(--pages "1-$PDF_PAGES")
/usr/bin/time -o "$WORK/t" -f "%e %M" "$VL3" --quiet export pdf "$WORK/report.vl3" "$WORK/out.pdf" "${pdf_range[@]}" >/dev/null 2>&1 || true
read -r tp kp <<<"$(tail -1 "$WORK/t")"
row "vl3 export pdf, report (${PDF_PAGES:-all} pages)" "$tp" "$(MB "$kp")" ""
for b in bomb_elements bomb_nesting bomb_page; do
    read -r tb kb <<<"$(measure "$VL3" --quiet info "$WORK/hostile/$b.vl3")"
    msg=$("$VL3" --quiet info "$WORK/hostile/$b.vl3" 2>&1 >/dev/null | sed "s/；.*//" || true)
    row "vl3 info, $b ($(MB "$(xml_kb "$WORK/hostile/$b.vl3")") MB of XML)" "$tb" "$(MB "$kb")" "$msg"
done
