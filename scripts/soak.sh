#!/usr/bin/env bash
# The soak run for as long as asked: a seeded random walk through every
# command of the window (tests/ui/soak/), checking the window, the engine
# and the files after each step.
#   scripts/soak.sh SECONDS [SEED]
# Builds the walk in build/ of the checkout, runs it under a display of its
# own from SEED (a random one when none is given, printed first) and exits 0
# only when every check held; otherwise its last line names the seed, the
# step and what failed. The same seed replays the same steps.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/soak.sh SECONDS [SEED]" >&2
  exit 2
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
seconds=$1
seed=${2:-$(((RANDOM << 15 | RANDOM) % 1000000))}
[[ $seconds =~ ^[0-9]+$ && $seed =~ ^[0-9]+$ ]] || usage
echo "soak: seed $seed"

scripts/install-deps.sh
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target corvane-soak

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# The pictures are found in the working directory, as the program finds
# them beside itself once installed.
NO_AT_BRIDGE=1 xvfb-run -a -s "-screen 0 1600x1200x24" build/tests/ui/corvane-soak "$seconds" "$seed" 2>&1 |
  tee "$log" || status=$?
[ "$status" -eq 0 ] && exit 0

failure=$(grep '^soak: FAILED' "$log" | tail -1 || true)
if [ -z "$failure" ]; then
  step=$(grep -o '^soak: step [0-9]*' "$log" | tail -1 | cut -d' ' -f3 || true)
  failure="soak: FAILED at seed $seed after step ${step:-0} or later: the run ended with status $status"
fi
echo "$failure"
exit 1
