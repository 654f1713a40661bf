#!/usr/bin/env bash
# Builds a release tree and prints the benchmark figures recorded in the
# README: the whole `corvane-cli train` on kjv + brown (time and peak memory),
# the training scaling, and the generation benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-release}
corpora=${CORPORA_DIR:-../shared/corpora}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_UI=OFF -DCORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat "$corpora/kjv.txt" "$corpora/brown.txt" >"$work/kjv-brown.txt"

echo "== corvane-cli train on kjv.txt + brown.txt"
/usr/bin/time -f "wall %e s, peak memory %M KiB" "$build/cli/corvane-cli" train --out "$work/model.mem" "$work/kjv-brown.txt"
ls -l "$work/model.mem" | awk '{print "memory file:", $5, "bytes"}'

echo "== training scaling"
"$build/bench/train_bench" "$work/kjv-brown.txt"

for bench in "$build"/bench/*_bench; do
  [ "$(basename "$bench")" = train_bench ] && continue
  echo "== $(basename "$bench")"
  "$bench"
done
