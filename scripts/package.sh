#!/usr/bin/env bash
# Builds the Debian package of corvane-nlp into build-package/ (or
# $BUILD_DIR): a release build for the /usr prefix, packed by CPack. Installs
# missing Debian packages first. Prints the path of the .deb on the last line.
# Install it with: sudo apt install ./build-package/corvane-nlp_*.deb
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-build-package}"
[[ "$build_dir" = /* ]] || build_dir="$repo/$build_dir"

"$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j2
rm -f "$build_dir"/corvane-nlp_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/corvane-nlp_*.deb
