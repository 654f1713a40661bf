#!/usr/bin/env bash
# Builds a release tree and prints the benchmark figures recorded in the
# README: the whole `corvane-cli train` (time and peak memory), loading the
# memory it wrote (`corvane-cli info`) and generating from it end to end
# (`corvane-cli generate`) with their ratios to that training, saving,
# loading and pruning in one process against training, the training
# scaling, training from the window, the generation benchmarks (with the
# tokens' orders, the copied runs and --max-copy) and the index of copied
# runs.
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

cli="$build/cli/corvane-cli"
# Prints "SECONDS KIB" of one run of the command (the median of three for
# the quick ones); its output goes to the log.
timed() {
  local runs=$1
  shift
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$work/time" "$@" >>"$work/log" 2>&1
    cat "$work/time"
  done | sort -n | awk '{ line[NR] = $0 } END { print line[int((NR + 1) / 2)] }'
}

echo "== corvane-cli train, info and generate on $names"
read -r train_s train_kib < <(timed 1 "$cli" train --out "$work/model.mem" "$work/corpus.txt")
bytes=$(stat -c %s "$work/model.mem")
read -r load_s load_kib < <(timed 3 "$cli" info --model "$work/model.mem")
read -r gen_s gen_kib < <(timed 3 "$cli" generate --model "$work/model.mem" --topic the --target and --link-order 1 --seed 1)
awk -v b="$bytes" -v t="$train_s" -v tk="$train_kib" -v l="$load_s" -v lk="$load_kib" -v g="$gen_s" -v gk="$gen_kib" 'BEGIN {
  printf "train:    wall %.2f s, peak memory %d KiB, memory file %d bytes\n", t, tk, b
  printf "info:     wall %.2f s (%.0f MB/s of file, %.3f of training), peak memory %d KiB\n", l, b / 1e6 / l, l / t, lk
  printf "generate: wall %.2f s end to end (the -> and, link order 1), peak memory %d KiB\n", g, gk
}'

echo "== saving, loading and pruning against training on $names"
"$build/bench/memory_file_bench" "$work/corpus.txt" "$work"

echo "== training scaling on $names"
"$build/bench/train_bench" "$work/kjv.txt" "$@"

echo "== training from the window against the engine alone, on kjv.txt"
xvfb-run -a "$build/bench/window_train_bench" "$work/kjv.txt" 9

echo "== generation_bench on kjv.txt"
"$build/bench/generation_bench" "$work/kjv.txt"

echo "== index of copied runs (generate --corpus) on $names, each file a corpus of its own"
"$build/bench/corpus_index_bench" "$work/kjv.txt" "$@"

# LARGE_CORPUS=path: loading and generating from a large memory trained on
# that file, against its training, and Load Model in the window.
if [ -n "${LARGE_CORPUS:-}" ]; then
  bench/large_memory.sh "$LARGE_CORPUS"
fi
