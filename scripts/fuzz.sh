#!/usr/bin/env bash
# Builds every libFuzzer target (clang-14, AddressSanitizer and
# UndefinedBehaviorSanitizer) into build-fuzz/ (or $FUZZ_BUILD_DIR) and runs
# each for SECONDS, starting from the seed corpus in fuzz/corpus/. New
# coverage is kept in the build folder, not in the repository. Exits
# non-zero when a target crashes, leaks, hangs for more than 10 s on one
# input or reports undefined behaviour; the input is then saved as
# fuzz/regressions/TARGET/crash-... for a test to replay once it is fixed.
#   scripts/fuzz.sh SECONDS
set -euo pipefail

seconds="${1:?usage: scripts/fuzz.sh SECONDS}"
repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${FUZZ_BUILD_DIR:-$repo/build-fuzz}"
targets=(memory_file corpus_reader)

"$repo/scripts/install-deps.sh" fuzz
CC=clang-14 CXX=clang++-14 cmake -S "$repo" -B "$build_dir" -G Ninja -DCORVANE_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" -j2 --target "${targets[@]/%/_fuzzer}"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for target in "${targets[@]}"; do
  work="$build_dir/fuzz-corpus/$target"
  crashes="$repo/fuzz/regressions/$target"
  mkdir -p "$work" "$crashes"
  echo "== fuzzing $target for $seconds s"
  if ! "$build_dir/fuzz/${target}_fuzzer" "$work" "$repo/fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=10 -max_len=16384 -rss_limit_mb=4096 \
      -artifact_prefix="$crashes/" -print_final_stats=1 2>"$build_dir/$target.log"; then
    tail -n 60 "$build_dir/$target.log" >&2
    echo "fuzz: $target failed; the input is in $crashes/" >&2
    status=1
  fi
  grep -E '^stat::number_of_executed_units|^#[0-9]+ *DONE' "$build_dir/$target.log" || true
done
exit $status
