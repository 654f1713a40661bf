#!/usr/bin/env bash
# Builds a release tree and prints the benchmark figures recorded in the
# README: the whole `corvane-cli train` (time and peak memory), the training
# scaling, training from the window, and the generation benchmarks.
#
# Usage: bench/run.sh [CORPUS...]
# The corpus is the King James Version shipped in bench/corpora/; further
# files given here are appended to it for the training figures (the README's
# were made with the Brown corpus as one more file). The generation
# benchmark always runs on the King James Version alone.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-release}
for extra in "$@"; do
  [ -r "$extra" ] || { echo "bench/run.sh: cannot read $extra" >&2; exit 1; }
done

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
xz -dc bench/corpora/kjv.txt.xz >"$work/kjv.txt"
cat "$work/kjv.txt" "$@" >"$work/corpus.txt"
names="kjv.txt"
for extra in "$@"; do names+=" + $(basename "$extra")"; done

echo "== corvane-cli train on $names"
/usr/bin/time -f "wall %e s, peak memory %M KiB" "$build/cli/corvane-cli" train --out "$work/model.mem" "$work/corpus.txt"
ls -l "$work/model.mem" | awk '{print "memory file:", $5, "bytes"}'

echo "== training scaling on $names"
"$build/bench/train_bench" "$work/kjv.txt" "$@"

echo "== training from the window against the engine alone, on kjv.txt"
xvfb-run -a "$build/bench/window_train_bench" "$work/kjv.txt" 5

echo "== generation_bench on kjv.txt"
"$build/bench/generation_bench" "$work/kjv.txt"
