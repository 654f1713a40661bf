#!/usr/bin/env bash
# Loading and generating from a large memory against training it, whole
# processes, as the README's large rows give them: trains CORPUS with
# `corvane-cli train`, then times, in turns, training it again, loading the
# memory it wrote (`corvane-cli info`) and generating from that memory end
# to end (`corvane-cli generate`), and prints the medians with their peak
# memory, the loading speed and the ratios to training (each the median of
# the rounds' own ratios, which the machine's load moves less). Then the
# window's Load Model against loading in the engine alone, if a display can
# be had (xvfb-run).
#
# Usage: bench/large_memory.sh CORPUS [ROUNDS]   (3 rounds if not given)
# bench/run.sh calls it with LARGE_CORPUS=path. BUILD_DIR as for run.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-release}
corpus=${1:?usage: bench/large_memory.sh CORPUS [ROUNDS]}
rounds=${2:-3}
[ -r "$corpus" ] || { echo "bench/large_memory.sh: cannot read $corpus" >&2; exit 1; }

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cli="$build/cli/corvane-cli"

# Prints "SECONDS KIB" of one run of the command; its output goes to the log.
timed() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >>"$work/log" 2>&1
  cat "$work/time"
}

"$cli" train --out "$work/model.mem" "$corpus" >>"$work/log" 2>&1
bytes=$(stat -c %s "$work/model.mem")
for _ in $(seq "$rounds"); do
  read -r train_s train_kib < <(timed "$cli" train --out "$work/again.mem" "$corpus")
  read -r info_s info_kib < <(timed "$cli" info --model "$work/model.mem")
  read -r gen_s gen_kib < <(timed "$cli" generate --model "$work/model.mem" --topic the --target and --link-order 1 --seed 1)
  echo "$train_s $train_kib $info_s $info_kib $gen_s $gen_kib"
done >"$work/rounds"

echo "== a large memory: $(basename "$corpus") trained, loaded and generated from, $rounds rounds in turns"
awk -v b="$bytes" '
  function median(values, n,   i, j, t) {
    for (i = 2; i <= n; i++)
      for (j = i; j > 1 && values[j - 1] > values[j]; j--) { t = values[j]; values[j] = values[j - 1]; values[j - 1] = t }
    return n % 2 ? values[(n + 1) / 2] : (values[n / 2] + values[n / 2 + 1]) / 2
  }
  { n++; t[n] = $1; tk[n] = $2; l[n] = $3; lk[n] = $4; g[n] = $5; gk[n] = $6; lr[n] = $3 / $1; gr[n] = $5 / $1 }
  END {
    printf "train:    wall %.2f s, peak memory %d KiB, memory file %d bytes\n", median(t, n), median(tk, n), b
    printf "info:     wall %.2f s, %.0f MB/s of file, %.3f of training (goal: at most 0.06), peak memory %d KiB\n",
           median(l, n), b / 1e6 / median(l, n), median(lr, n), median(lk, n)
    printf "generate: wall %.2f s end to end (the -> and, link order 1), %.3f of training (goal: at most 0.08), peak memory %d KiB\n",
           median(g, n), median(gr, n), median(gk, n)
  }' "$work/rounds"

if [ -x "$build/bench/window_load_model_bench" ] && command -v xvfb-run >/dev/null; then
  echo "== Load Model in the window against the engine alone, on the same memory"
  xvfb-run -a "$build/bench/window_load_model_bench" "$work/model.mem" 5
fi
