#!/usr/bin/env bash
# Builds a release tree and prints the benchmark figures recorded in the
# README: reading corpora (`corvane-cli corpus`) against `wc -w` counting
# their words, the whole `corvane-cli train` (time and peak memory),
# loading the memory it wrote (`corvane-cli info`) and generating from it
# end to end (`corvane-cli generate`) with their ratios to that training,
# that training against 7-Zip's PPMd compressing the same file,
# saving, loading and pruning in one process against training, the
# training scaling, training and loading data from the window, the
# generation benchmarks (with the tokens' orders, the copied runs and
# --max-copy), the next-words look-up, the index of copied runs and the
# held-out anchor of `corvane-cli score` (bits per byte and speed) beside
# PPMd and xz.
#
# Usage: bench/run.sh [--large | --large-corpus FILE] [CORPUS...]
# The corpus is the King James Version shipped in bench/corpora/; further
# files given here are appended to it for the training figures (the README's
# were made with the Brown corpus as one more file). The generation
# benchmark always runs on the King James Version alone. --large adds the
# rows of a large corpus, about 79 MB that bench/make_large_corpus.sh puts
# together from Debian's dictionary and documentation packages (made once,
# kept in the build folder); --large-corpus takes any file for them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-release}
large=""
case "${1:-}" in
  --large) large="$build/large-corpus.txt"; shift ;;
  --large-corpus) large=${2:?"--large-corpus needs a file"}; shift 2 ;;
esac
for extra in "$@"; do
  [ -r "$extra" ] || { echo "bench/run.sh: cannot read $extra" >&2; exit 1; }
done

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null
if [ "$large" = "$build/large-corpus.txt" ] && [ ! -s "$large" ]; then
  echo "== making the large corpus"
  bench/make_large_corpus.sh "$large"
fi
[ -z "$large" ] || [ -r "$large" ] || { echo "bench/run.sh: cannot read $large" >&2; exit 1; }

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

# Microseconds one run of the command takes, its output thrown away.
microseconds() {
  local start=${EPOCHREALTIME/./}
  "$@" >/dev/null 2>>"$work/log"
  echo $((${EPOCHREALTIME/./} - start))
}

# Reading FILE whole with `corvane-cli corpus` against `wc -w` counting its
# words, in turns, five pairs: the medians of both and of the pairs' ratios
# (the machine's speed may drift between pairs, hardly within one).
reading_rows() {
  local file=$1
  for _ in 1 2 3 4 5; do
    echo "$(microseconds "$cli" corpus "$file") $(microseconds wc -w "$file")"
  done >"$work/pairs"
  "$cli" corpus "$file" >"$work/corpus.out"
  awk -v mb="$(stat -c %s "$file")" '
    function median(values, n,   i, j, t) {
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (values[j] < values[i]) { t = values[i]; values[i] = values[j]; values[j] = t }
      return values[int((n + 1) / 2)]
    }
    FNR == NR { a[NR] = $1 / 1e6; b[NR] = $2 / 1e6; r[NR] = $1 / $2; n = NR; next }
    /^(tokens|distinct_tokens|training_mb_at_most|read_mb_per_second):/ { figure[substr($1, 1, length($1) - 1)] = $2 }
    END {
      printf "reading:  corvane-cli corpus %.3f s whole process (%.0f MB/s; %.0f MB/s reading alone), wc -w %.3f s: %.2f times wc -w (goal: at most 1)\n",
        median(a, n), mb / 1e6 / median(a, n), figure["read_mb_per_second"], median(b, n), median(r, n)
      printf "corpus:   %d tokens, %d distinct; training needs at most %.0f MB\n", figure["tokens"], figure["distinct_tokens"], figure["training_mb_at_most"]
    }' "$work/pairs" "$work/corpus.out"
}

# Training on CORPUS, loading the memory it wrote, generating from it and
# compressing CORPUS with 7-Zip's PPMd (order 16, its default memory), whole
# processes in turns (3 rounds): the medians, their peak memory and the
# medians of each round's own ratios to its training (for PPMd, of the
# training to it), which the machine's load moves less than the times.
# PPMd also models text by contexts of up to 16 symbols, in one pass, on
# one thread: a yardstick on any machine. Leaves the memory in
# $work/model.mem and the training's microseconds per token in
# $work/per_token.
model_rows() {
  local corpus=$1
  "$cli" train --out "$work/model.mem" "$corpus" >>"$work/log" 2>&1
  local tokens bytes
  tokens=$(grep -o 'trained [0-9]* tokens' "$work/log" | tail -1 | cut -d' ' -f2)
  bytes=$(stat -c %s "$work/model.mem")
  for _ in 1 2 3; do
    echo "$(timed 1 "$cli" train --out "$work/again.mem" "$corpus")" \
      "$(timed 1 "$cli" info --model "$work/model.mem")" \
      "$(timed 1 "$cli" generate --model "$work/model.mem" --topic the --target and --link-order 1 --seed 1)" \
      "$(ppmd_timed "$corpus")"
  done >"$work/rounds"
  awk -v b="$bytes" -v n="$tokens" -v out="$work/per_token" '
    function median(values, count,   i, j, t) {
      for (i = 1; i <= count; ++i) for (j = i + 1; j <= count; ++j) if (values[j] < values[i]) { t = values[i]; values[i] = values[j]; values[j] = t }
      return values[int((count + 1) / 2)]
    }
    { r++; t[r] = $1; tk[r] = $2; l[r] = $3; lk[r] = $4; g[r] = $5; gk[r] = $6; lr[r] = $3 / $1; gr[r] = $5 / $1
      p[r] = $7; pk[r] = $8; pr[r] = $1 / $7 }
    END {
      printf "train:    wall %.2f s (%.3f us per token), peak memory %d KiB, memory file %d bytes\n", median(t, r), median(t, r) * 1e6 / n, median(tk, r), b
      printf "info:     wall %.2f s (%.0f MB/s of file, %.3f of training; goal: at least 600 MB/s, at most 0.06), peak memory %d KiB\n", median(l, r), b / 1e6 / median(l, r), median(lr, r), median(lk, r)
      printf "generate: wall %.2f s end to end (the -> and, link order 1, %.3f of training; goal: at most 0.08), peak memory %d KiB\n", median(g, r), median(gr, r), median(gk, r)
      printf "ppmd:     7zz PPMd order 16 wall %.2f s, peak memory %d KiB; training takes %.3f of its time (goal: at most 0.35)\n", median(p, r), median(pk, r), median(pr, r)
      print median(t, r) * 1e6 / n > out
    }' "$work/rounds"
}

# "SECONDS KIB" of 7-Zip compressing FILE with PPMd of order 16 into a new
# archive (7zz would add to an existing one).
ppmd_timed() {
  rm -f "$work/ppmd.7z"
  timed 1 7zz a -t7z -m0=PPMd:o=16 -bd -bso0 -bsp0 "$work/ppmd.7z" "$1"
  rm -f "$work/ppmd.7z"
}

echo "== reading $names"
reading_rows "$work/corpus.txt"

echo "== corvane-cli train, info, generate and 7-Zip PPMd on $names"
model_rows "$work/corpus.txt"
cp "$work/per_token" "$work/per_token_small"

echo "== saving, loading and pruning against training on $names"
"$build/bench/memory_file_bench" "$work/corpus.txt" "$work"

echo "== training scaling on $names"
"$build/bench/train_bench" "$work/kjv.txt" "$@"

echo "== training from the window against the engine alone, on kjv.txt"
xvfb-run -a "$build/bench/window_train_bench" "$work/kjv.txt" 9

# The held-out anchor: the last tenth of kjv.txt's lines scored by a memory
# trained on the rest (at the default settings and with --threshold 1),
# against what 7-Zip's PPMd (order 16, 1 GB of model memory) and xz -9
# spend on that tenth given the rest: the archive of both parts less that of
# the first part alone.
heldout_rows() {
  local lines held
  lines=$(wc -l <"$work/kjv.txt")
  held=$((lines / 10))
  head -n $((lines - held)) "$work/kjv.txt" >"$work/first.txt"
  tail -n "$held" "$work/kjv.txt" >"$work/held.txt"
  cat "$work/first.txt" "$work/held.txt" >"$work/both.txt"
  for threshold in 0 1; do
    "$cli" train --threshold "$threshold" --out "$work/first.mem" "$work/first.txt" >>"$work/log" 2>&1
    echo "threshold $threshold: $("$build/bench/scoring_bench" "$work/first.mem" "$work/held.txt" | paste -sd ' ')"
  done
  for part in first both; do
    rm -f "$work/$part.7z"
    7zz a -t7z -m0=PPMd:o=16:mem=1g -bd -bso0 -bsp0 "$work/$part.7z" "$work/$part.txt"
    xz -9 -c "$work/$part.txt" >"$work/$part.xz"
  done
  awk -v held="$(stat -c %s "$work/held.txt")" -v p1="$(stat -c %s "$work/first.7z")" -v p2="$(stat -c %s "$work/both.7z")" \
    -v x1="$(stat -c %s "$work/first.xz")" -v x2="$(stat -c %s "$work/both.xz")" 'BEGIN {
      printf "ppmd o16: %.3f bits per byte of the held-out tenth; xz -9: %.3f (goal for the memory: at most 1.85)\n",
        (p2 - p1) * 8 / held, (x2 - x1) * 8 / held }'
}

echo "== held-out anchor: the last tenth of kjv.txt's lines given the rest"
heldout_rows

echo "== generation_bench on kjv.txt"
"$build/bench/generation_bench" "$work/kjv.txt"

echo "== next words (corvane-cli next) on kjv.txt"
"$build/bench/next_words_bench" "$work/kjv.txt"

echo "== index of copied runs (generate --corpus) on $names, each file a corpus of its own"
"$build/bench/corpus_index_bench" "$work/kjv.txt" "$@"

if [ -n "$large" ]; then
  echo "== reading the large corpus, $(basename "$large") ($(($(stat -c %s "$large") / 1000000)) MB)"
  reading_rows "$large"
  echo "== corvane-cli train, info, generate and 7-Zip PPMd on $(basename "$large")"
  model_rows "$large"
  awk -v big="$(cat "$work/per_token")" -v small="$(cat "$work/per_token_small")" 'BEGIN {
    printf "scaling:  training time per token %.2f times that on %s (goal: at most 1.2)\n", big / small, "'"$names"'"
  }'
  echo "== Load Data of $(basename "$large") in the window against reading it in the engine"
  xvfb-run -a "$build/bench/window_load_bench" "$large" 3
  echo "== Load Model of its memory in the window against loading it in the engine"
  xvfb-run -a "$build/bench/window_load_model_bench" "$work/model.mem" 5
fi
