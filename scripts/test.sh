#!/usr/bin/env bash
# Installs dependencies, builds with warnings as errors, runs every test, the sanitizer
# build of the unit and viewer tests, a short fuzzing run on the seed corpus and the format check.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# JOBS sets how many compilers and tests run at once (default: one per processor).
JOBS=${JOBS:-$(nproc)}

echo "== format check"
files=$(git ls-files '*.cpp' '*.h' 2>/dev/null || find src tests tools bench fuzz -name '*.cpp' -o -name '*.h')
if [ -n "$files" ]; then
  clang-format --dry-run --Werror $files
fi

echo "== build"
cmake -S . -B build/ci -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL3_WERROR=ON >/dev/null
cmake --build build/ci -j"$JOBS"

echo "== sanitizer build"
# The viewer is in it: closing windows during long work is where use-after-free hides.
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVL3_WERROR=ON -DVL3_SANITIZE=ON -DVL3_BENCH=OFF >/dev/null
cmake --build build/asan -j"$JOBS"

echo "== fuzz build"
CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVL3_FUZZ=ON -DVL3_TESTS=OFF -DVL3_BENCH=OFF -DVL3_GUI=OFF >/dev/null
cmake --build build/fuzz -j"$JOBS"

echo "== sanitizer tests"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --timeout 900 -j"$JOBS" -L 'unit|gui' >/dev/null) \
  || { (cd build/asan && ctest --output-on-failure -L 'unit|gui' --rerun-failed); exit 1; }
echo "sanitizer tests passed"

echo "== fuzz runs"
for target in build/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus=fuzz/corpus/${name#fuzz_}
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/
  "$target" "$work" -max_total_time=20 -rss_limit_mb=2048 -max_len=65536 >"$work.log" 2>&1 \
    || { tail -50 "$work.log"; exit 1; }
  echo "$name: $(grep -o 'Done [0-9]* runs' "$work.log" || echo ran)"
  rm -rf "$work" "$work.log"
done

echo "== tests"
cd build/ci
ctest --output-on-failure --timeout 900 -j"$JOBS"
