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

# The window opens centred on the screen at its size of 1280 x 742.
screen_w=1400 screen_h=900 window_w=1280 window_h=742
crop="${window_w}x${window_h}+$(((screen_w - window_w) / 2))+$(((screen_h - window_h) / 2))"

# Inside the virtual screen: start the program, wait until the middle of the
# screen (the output area) is no longer the black root window, give the
# window time to finish drawing, capture it and close the program.
capture() {
  "$program" &
  local pid=$! tries=0 frame
  frame="$(mktemp --suffix=.png)"
  while :; do
    import -window root "png:$frame"
    [ "$(convert "$frame" -format '%[hex:p{700,450}]' info:)" != "000000" ] && break
    tries=$((tries + 1))
    if [ "$tries" -ge 100 ] || ! kill -0 "$pid" 2>/dev/null; then
      echo "screenshot: the window did not appear" >&2
      kill "$pid" 2>/dev/null || true
      rm -f "$frame"
      return 1
    fi
    sleep 0.2
  done
  sleep 2
  import -window root "png:$frame"
  convert "$frame" -crop "$crop" +repage -strip "png:$out"
  rm -f "$frame"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}
export program out crop
cd "$repo"
xvfb-run -a -s "-screen 0 ${screen_w}x${screen_h}x24" bash -c "$(declare -f capture); capture"
echo "screenshot: wrote $out"
