#!/usr/bin/env bash
# Builds the Windows programs from this checkout with MinGW-w64, and their
# installer and portable archive:
#   build-windows/corvane-nlp.exe, build-windows/corvane-cli.exe
#   build-windows/corvane-nlp-VERSION-setup.exe, ...-portable.zip
# Installs what is missing first (scripts/windows/install-deps.sh) and
# builds the toolkit's Windows port once into ~/.cache/corvane-nlp (about
# half an hour; later runs reuse it).
#   scripts/windows.sh         build and pack
#   scripts/windows.sh test    also run the tests under Wine: the engine's,
#                              the files', the command-line tool's (the
#                              Linux test suite driving corvane-cli.exe),
#                              the same bytes on both builds, the window
#                              and the installer
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

scripts/windows/install-deps.sh
prefix=$(scripts/windows/build-toolkit.sh | tail -1)

export CCACHE_BASEDIR="$repo" CCACHE_NOHASHDIR=true
cmake -S . -B build-windows -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCORVANE_MSW_PREFIX="$prefix" -DwxWidgets_CONFIG_EXECUTABLE="$prefix/bin/wx-config" \
  -DCORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build build-windows -j2
scripts/windows/package.sh build-windows

[ "${1:-}" = test ] || exit 0
exec scripts/windows/test.sh build-windows
