#!/usr/bin/env bash
# Installs dependencies, builds, and opens the files given (or a generated sample) in the
# viewer vl3view. The command-line tool runs on them too: each report's summary, a saved
# copy and its first page drawn, all into /tmp.
# Without a display the viewer runs under Xvfb for a few seconds and leaves a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL3_TESTS=OFF -DVL3_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mkdir -p build/samples
  build/release/vl3-sample build/samples/sample.vl3 --pages 12
  files=(build/samples/sample.vl3)
fi
for f in "${files[@]}"; do
  build/release/vl3 info "$f"
  out="/tmp/$(basename "${f%.*}")-saved.vl3"
  build/release/vl3 save "$f" "$out"
  echo "saved: $out"
  png="/tmp/$(basename "${f%.*}")-page1.png"
  build/release/vl3 render "$f" "$png" --page 1
  echo "page 1 drawn: $png"
done
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/release/vl3view -- "${files[@]}"
fi
shot=/tmp/vl3view-screen.png
echo "No display: running vl3view under Xvfb for a moment; screenshot: $shot"
echo "(on a desktop, run: build/release/vl3view FILE.VL3 ...)"
xvfb-run -a -s "-screen 0 1280x900x24" bash -c '
  "$0" -- "${@:2}" & pid=$!
  sleep 4; import -window root "$1"; kill $pid' build/release/vl3view "$shot" "${files[@]}"
