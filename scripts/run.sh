#!/usr/bin/env bash
# Builds and starts the desktop program corvane-nlp. Installs the Debian
# packages that are missing first, configures and builds into build/ (or
# $BUILD_DIR), then opens the window. Without a display it says so and
# points to the command-line tool instead.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-build}"
[[ "$build_dir" = /* ]] || build_dir="$repo/$build_dir"

"$repo/scripts/install-deps.sh"
cmake -S "$repo" -B "$build_dir" -G Ninja
cmake --build "$build_dir" -j2

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "corvane-nlp: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are empty); without one, use the command-line tool: ${build_dir#"$PWD"/}/cli/corvane-cli --help" >&2
  exit 1
fi
exec "$build_dir/ui/corvane-nlp" "$@"
