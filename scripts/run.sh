#!/usr/bin/env bash
# Installs dependencies, builds, and runs vl3 on the files given (or on a generated sample):
# prints each report's summary, saves it again and draws its first page, all into /tmp.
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
