#!/usr/bin/env bash
# Takes docs/screenshot.png (or the path given): the main window after a
# user's first session, drawn on a virtual screen, so no display is needed.
# The window-test script loads the King James Version through the file
# chooser, trains it, generates from "God" and captures the window. Uses the
# program built in build/ (or $BUILD_DIR).
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-build}"
[[ "$build_dir" = /* ]] || build_dir="$repo/$build_dir"
program="$build_dir/ui/corvane-nlp"
out="${1:-$repo/docs/screenshot.png}"
if [ ! -x "$program" ]; then
  echo "screenshot: $program is not built yet (cmake --build $build_dir)" >&2
  exit 1
fi
mkdir -p "$(dirname "$out")"
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac

CORVANE_SCREENSHOT="$out" "$repo/tests/ui/run_accessibility_test.sh" "$program" \
  "$repo/bench/corpora/kjv.txt.xz" >/dev/null 2>&1 || {
  echo "screenshot: the session in the window failed (run tests/ui/run_accessibility_test.sh to see why)" >&2
  exit 1
}
echo "screenshot: wrote $out"
