#!/usr/bin/env bash
# Takes docs/screenshot.png (or the path given): the main window as it opens,
# drawn on a virtual screen, so no display is needed. Uses the program built
# in build/ (or $BUILD_DIR) and the packages xvfb and imagemagick.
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

# Inside the virtual screen: start the program, wait until its window can be
# captured and has been drawn, capture it, close the program.
capture() {
  "$program" &
  local pid=$! tries=0
  until import -window "Corvane-nlp" png:/dev/null 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "screenshot: the window did not appear" >&2
      kill "$pid" 2>/dev/null || true
      return 1
    fi
    sleep 0.2
  done
  sleep 2
  import -window "Corvane-nlp" -strip "png:$out"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}
export program out
cd "$repo"
xvfb-run -a -s "-screen 0 1400x900x24" bash -c "$(declare -f capture); capture"
echo "screenshot: wrote $out"
