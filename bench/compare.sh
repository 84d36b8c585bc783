#!/usr/bin/env bash
# Peer comparisons in one run on the same files:
#  - rendering one page: `vl3 render` against poppler's pdftoppm at 96 dpi on our own PDF of
#    the same report (goal: ours at least 2x faster);
#  - PDF export of a large report: pages per second and peak memory.
#   bench/compare.sh [PAGES]      (default 10000; RUNS=5, BUILD_DIR=build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
PAGES=${1:-10000}
RUNS=${RUNS:-5}
BUILD_DIR=${BUILD_DIR:-build/bench}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL3_TESTS=OFF >/dev/null
cmake --build "$BUILD_DIR" --target vl3 vl3-sample >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
vl3="$BUILD_DIR/vl3"
"$BUILD_DIR/vl3-sample" "$work/small.vl3" --pages 12 >/dev/null
"$vl3" export pdf "$work/small.vl3" "$work/small.pdf" --set EmbeddedFonts=True --quiet

best() {  # best wall time in milliseconds of RUNS runs of a command
  local best=""
  for _ in $(seq "$RUNS"); do
    local s e
    s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N)
    local ms=$(( (e - s) / 1000000 ))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  echo "$best"
}

ours=$(best "$vl3" render "$work/small.vl3" "$work/p.png" --page 2)
theirs=$(best pdftoppm -r 96 -f 2 -l 2 -png "$work/small.pdf" "$work/pp")
echo "render page 2: vl3 render ${ours} ms, pdftoppm -r 96 ${theirs} ms (whole processes)"
awk -v a="$ours" -v b="$theirs" 'BEGIN { if (a > 0) printf "  ratio pdftoppm / vl3 = %.2fx (goal >= 2x)\n", b / a }'

"$BUILD_DIR/vl3-sample" "$work/big.vl3" --pages "$PAGES" >/dev/null
xml=$(gzip -dc < "$work/big.vl3" | wc -c)
start=$(date +%s%N)
/usr/bin/time -v "$vl3" export pdf "$work/big.vl3" "$work/big.pdf" --quiet 2> "$work/time.txt"
end=$(date +%s%N)
ms=$(( (end - start) / 1000000 ))
rss=$(awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }' "$work/time.txt")
echo "PDF export of $PAGES pages: ${ms} ms ($(awk -v p="$PAGES" -v m="$ms" 'BEGIN { printf "%.0f", p * 1000 / m }') pages/s), peak RSS $((rss / 1024)) MiB, XML $((xml / 1048576)) MiB, PDF $(( $(stat -c %s "$work/big.pdf") / 1048576 )) MiB"
