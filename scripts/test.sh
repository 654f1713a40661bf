#!/usr/bin/env bash
# Builds everything and runs every test: once in a normal build, once more
# under AddressSanitizer + UndefinedBehaviorSanitizer, the window tests (which
# run the training thread) under ThreadSanitizer; fuzzes each fuzz target for
# 30 seconds; runs the tests once more in a fresh clone of the committed HEAD
# with nothing beside it; builds the Debian package and checks it; then
# builds the Windows programs and installer and tests them under Wine.
# The loader's threaded checks of a large file run under ThreadSanitizer too.
# Installs missing Debian packages first. The window tests run under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

# Paths below the checkout are hashed relative to it, so the fresh clone's
# build finds the objects of the first build in ccache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true

# The soak run (a seeded random walk through the window for 3 minutes) runs
# after the other tests of its build, alone: it measures its own memory.
run_suite() {
  local build=$1
  shift
  cmake -S . -B "$build" -G Ninja "$@" >/dev/null
  cmake --build "$build" -j2
  ctest --test-dir "$build" --output-on-failure -j2 -LE soak
  ctest --test-dir "$build" --output-on-failure -L soak
}

echo "== tests"
run_suite build

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan -DCORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

echo "== window tests and large-file loading under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCORVANE_TSAN=ON -DCORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j2 --target ui_tests memory_file_tsan_tests
ctest --test-dir build-tsan --output-on-failure -L ui
ctest --test-dir build-tsan --output-on-failure -R '^LargeFileTest\.'

echo "== fuzzing, 30 s per target"
scripts/fuzz.sh 30

echo "== tests in a fresh clone"
scripts/check-clone.sh

echo "== Debian package"
scripts/package.sh
scripts/check-package.sh build-package/corvane-nlp_*.deb

echo "== Windows build, its installer, tested under Wine"
scripts/windows.sh test
