#!/usr/bin/env bash
# Builds the Debian package velmaris_<version>_<architecture>.deb in
# build-package/: a Release build of the program alone (no tests, no
# benchmarks), laid out under /usr by CPack, its dependencies taken from the
# shared libraries it links (dpkg-shlibdeps) plus the font packages.
#   scripts/package.sh [build-dir]
# Install it with: sudo apt install ./build-package/velmaris_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
dir="${1:-build-package}"

scripts/install-deps.sh
rm -f "$dir"/velmaris_*.deb
scripts/build.sh "$dir" -DCMAKE_BUILD_TYPE=Release -DVELMARIS_BUILD_TESTS=OFF -DVELMARIS_BUILD_BENCH=OFF
(cd "$dir" && cpack -G DEB)
dpkg-deb --info "$dir"/velmaris_*.deb | sed -n '/Package:/,$p'
ls -l "$dir"/velmaris_*.deb
