#!/usr/bin/env bash
# Builds the Debian package vl3_VERSION_ARCH.deb in build/deb: a release build with the
# distribution's hardening flags, packaged by CPack, checked by lintian.
# usage: bash scripts/build-deb.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# The flags every Debian package is built with (fortify, stack protector, relro, bindnow).
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CPPFLAGS=$(dpkg-buildflags --get CPPFLAGS)
export CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
export LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B build/deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DVL3_TESTS=OFF -DVL3_BENCH=OFF >/dev/null
cmake --build build/deb -j"${JOBS:-$(nproc)}"
(cd build/deb && cpack -G DEB)
deb=$(ls build/deb/vl3_*.deb)
lintian "$deb" || true
echo "$deb"
