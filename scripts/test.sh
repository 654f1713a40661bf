#!/usr/bin/env bash
# Builds everything and runs every test: once in a normal build, once more
# under AddressSanitizer + UndefinedBehaviorSanitizer, then each fuzz target
# for 30 seconds. Installs missing Debian packages first. The window tests
# run under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

run_suite() {
  local build=$1
  shift
  cmake -S . -B "$build" -G Ninja "$@" >/dev/null
  cmake --build "$build" -j2
  ctest --test-dir "$build" --output-on-failure -j2
}

echo "== tests"
run_suite build

echo "== tests under AddressSanitizer + UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_suite build-asan -DCORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug

echo "== fuzzing, 30 s per target"
scripts/fuzz.sh 30
