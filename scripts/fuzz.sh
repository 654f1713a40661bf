#!/usr/bin/env bash
# Builds every libFuzzer target (clang-14, AddressSanitizer and
# UndefinedBehaviorSanitizer, every assert kept) into build-fuzz/ (or
# $FUZZ_BUILD_DIR) and runs each for SECONDS, all at once, starting from the
# seed corpus in fuzz/corpus/. New coverage is kept in the build folder, not
# in the repository. Exits non-zero when a target crashes, fails an assert,
# leaks, hangs for more than 10 s on one input or reports undefined
# behaviour; the input is then saved as fuzz/regressions/TARGET/crash-...
# (or in $CORVANE_FUZZ_REGRESSIONS/TARGET/) for a test to replay once it is
# fixed.
#   scripts/fuzz.sh SECONDS   build, then fuzz
#   scripts/fuzz.sh build     only build
set -euo pipefail

usage() {
  echo "usage: scripts/fuzz.sh SECONDS | build" >&2
  exit 2
}
[ $# -eq 1 ] || usage
seconds=$1
[[ $seconds =~ ^[0-9]+$ || $seconds = build ]] || usage
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${FUZZ_BUILD_DIR:-$repo/build-fuzz}"
regressions="${CORVANE_FUZZ_REGRESSIONS:-$repo/fuzz/regressions}"
targets=(memory_file corpus_reader)

"$repo/scripts/install-deps.sh" fuzz
CC=clang-14 CXX=clang++-14 cmake -S "$repo" -B "$build_dir" -G Ninja -DCORVANE_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j2 --target "${targets[@]/%/_fuzzer}"
[ "$seconds" != build ] || exit 0

# One target per core: they run side by side.
fuzz() {
  local target=$1
  local work="$build_dir/fuzz-corpus/$target" crashes="$regressions/$target"
  mkdir -p "$work" "$crashes"
  "$build_dir/fuzz/${target}_fuzzer" "$work" "$repo/fuzz/corpus/$target" \
    -max_total_time="$seconds" -timeout=10 -max_len=16384 -rss_limit_mb=4096 \
    -artifact_prefix="$crashes/" -print_final_stats=1 2>"$build_dir/$target.log"
}

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
echo "== fuzzing ${targets[*]} for $seconds s each, side by side"
pids=()
for target in "${targets[@]}"; do
  fuzz "$target" &
  pids+=($!)
done
status=0
for index in "${!targets[@]}"; do
  target=${targets[$index]}
  if ! wait "${pids[$index]}"; then
    tail -n 60 "$build_dir/$target.log" >&2
    echo "fuzz: $target failed; the input is in $regressions/$target/" >&2
    status=1
  fi
  echo "$target: $(grep -E '^stat::number_of_executed_units' "$build_dir/$target.log" || true)"
done
exit $status
