#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the benchmarks need.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
PKGS=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  zlib1g-dev libzstd-dev libjpeg62-turbo-dev libcairo2-dev libfontconfig-dev libfreetype-dev libfribidi-dev
  fonts-liberation2 fonts-arphic-uming fonts-arphic-ukai fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  libharfbuzz-dev qpdf poppler-utils poppler-data
  gzip time python3
  libtiff-tools
  cups cups-client cups-filters ghostscript libcups2-dev
  libopencc-dev libopencc-data
  libxlsxwriter-dev tidy python3-openpyxl libreoffice-writer-nogui libreoffice-calc-nogui
  chromium mupdf-tools
  qt6-base-dev xvfb xauth imagemagick shared-mime-info desktop-file-utils
  librsvg2-bin man-db bash-completion appstream lintian dpkg-dev
  qt6-translations-l10n
)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
