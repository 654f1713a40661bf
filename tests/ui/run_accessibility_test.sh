#!/usr/bin/env bash
# Runs accessibility_test.py against PROGRAM on a display, session bus and
# configuration folder of its own, with the King James Version three times
# over as the corpus: a run long enough (about a second) that the window can
# be read from outside while it trains, on a busy machine too.
# Usage: run_accessibility_test.sh PROGRAM KJV_XZ
set -euo pipefail
program=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for _ in 1 2 3; do xz -dc "$2"; done >"$work/kjv.txt"
# A configuration of its own: the program starts as on a first run, and the
# user's recent files and settings stay out of it.
export XDG_CONFIG_HOME="$work/config"
exec xvfb-run -a -s "-screen 0 2400x1400x24" \
  dbus-run-session -- /usr/bin/python3 "$(dirname "$0")/accessibility_test.py" "$program" "$work/kjv.txt"
