#!/usr/bin/env bash
# Builds and tests Corvane.
#   scripts/test.sh         every test: what CI runs, and what to run before
#                           submitting a change
#   scripts/test.sh quick   while working: an incremental plain build in
#                           build/, then the engine, files, command-line and
#                           (when a display server can start) window suites
#
# The whole run: the plain build and every test of it with a 3-minute soak
# run of the window; the same under AddressSanitizer + UndefinedBehaviorSanitizer;
# the window tests and the loader's threaded checks under ThreadSanitizer;
# 30 s of fuzzing per target; the Debian package and its check; the
# Windows build and every Windows test under Wine. When the checkout has
# no uncommitted change, everything builds and runs in a fresh clone of HEAD
# with nothing beside it, which is then also the check that the repository
# stands alone (and leaves the checkout free to edit during the run);
# otherwise everything runs in the checkout, and that check is a stage of
# its own.
#
# The builds that the tests do not wait for run in a background lane at low
# priority, beside the tests that leave a core idle (the soak runs, the
# window and Wine); the toolkit's Windows port, when it is not cached yet,
# builds in a lane of its own from the start. Every stage's seconds
# and result are printed in a table at the end; logs of the background
# stages are kept in build-logs/. Installs missing Debian packages first.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
mode=${1:-all}
case $mode in all | quick) ;; *)
  echo "usage: scripts/test.sh [quick]" >&2
  exit 2
  ;;
esac

stage_logs=$repo/build-logs
# shellcheck source=lib/stages.sh
. scripts/lib/stages.sh
begin_run

# Paths below a checkout are hashed relative to it, so that a clone's build
# finds the objects of another checkout's in ccache. The compiler's cache
# lives beside the toolkit's, so that a machine that keeps one keeps both.
export CCACHE_BASEDIR="$repo" CCACHE_NOHASHDIR=true
export CCACHE_DIR=${CCACHE_DIR:-${CORVANE_CACHE:-$HOME/.cache/corvane-nlp}/ccache}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

configure_and_build() {
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G Ninja "$@" >/dev/null &&
    cmake --build "$build" -j2
}

# The soak run measures its own memory and times its answers: it runs
# after the other tests of its build, with no other test beside it.
unit_tests() { ctest --test-dir "$1" --output-on-failure -j2 -LE soak "${@:2}"; }
soak_tests() { ctest --test-dir "$1" --output-on-failure -L soak; }

display_starts() { xvfb-run -a true >/dev/null 2>&1; }

if [ "$mode" = quick ]; then
  stage "packages" scripts/install-deps.sh
  stage "plain: build" configure_and_build . build
  skip='soak|accessibility'
  if ! display_starts; then
    echo "test: no display server starts here: the window tests are left out"
    skip="$skip|ui"
  fi
  stage "plain: engine, files, command line, window" unit_tests build -LE "$skip"
  end_run finished
fi

clone_of_head() {
  local clone=$1
  git clone --quiet --no-checkout "$repo" "$clone"
  git -C "$clone" checkout --quiet --detach "$(git -C "$repo" rev-parse HEAD)"
  echo "fresh clone: $(git -C "$clone" log --oneline -1) in $clone"
}

work=$(mktemp -d)
stage_cleanup+=("$work")
if [ -z "$(git status --porcelain --untracked-files=no)" ]; then
  tree=$work/clone
  clone_of_head "$tree"
else
  echo "test: uncommitted changes: the tests run in this checkout, the fresh clone is checked apart"
  tree=$repo
fi
cd "$tree"
export CCACHE_BASEDIR=$tree
# An input a fuzzer fails on is kept in the checkout, whichever tree ran it.
export CORVANE_FUZZ_REGRESSIONS=$repo/fuzz/regressions

stage "packages" bash -c 'scripts/install-deps.sh fuzz && scripts/windows/install-deps.sh'

toolkit_cached() { scripts/windows/build-toolkit.sh --cached >/dev/null; }
toolkit_stage="windows: toolkit (not cached yet)"
toolkit_lane() { lane_stage "$toolkit_stage" scripts/windows/build-toolkit.sh; }
# Of all the work, the toolkit's build and the Windows build and tests after
# it make the longest chain: it goes before the other background builds.
toolkit_cached || start_lane 5 toolkit_lane

stage "plain: build" configure_and_build . build

# The sanitized builds exist only for their tests: each compiles its files
# in batches (a unity build), which parses the toolkit's and GoogleTest's
# headers once per batch instead of once per file (a third less processor
# time). The plain, package and Windows builds compile file by file.
tsan_build() {
  cmake -S . -B build-tsan -G Ninja -DCORVANE_TSAN=ON -DCORVANE_BUILD_BENCH=OFF -DCMAKE_UNITY_BUILD=ON >/dev/null &&
    cmake --build build-tsan -j2 --target ui_tests memory_file_tsan_tests
}
fresh_clone_build() {
  clone_of_head "$work/clone" &&
    CCACHE_BASEDIR="$work/clone" configure_and_build "$work/clone" "$work/clone/build" -DCORVANE_BUILD_BENCH=OFF
}
# The Windows build waits for the toolkit; when the toolkit's build failed,
# the lane stops here and the run reports that stage.
await_toolkit() {
  until toolkit_cached; do
    [ -e "$(stage_file "$toolkit_stage").done" ] && return 1
    sleep 5
  done
}
builds_lane() {
  lane_stage "asan: build" configure_and_build . build-asan -DCORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug \
    -DCORVANE_BUILD_BENCH=OFF -DCMAKE_UNITY_BUILD=ON
  lane_stage "tsan: build" tsan_build
  lane_stage "fuzz: build" scripts/fuzz.sh build
  lane_stage "package: build" scripts/package.sh
  if [ "$tree" = "$repo" ]; then
    lane_stage "fresh clone: build" fresh_clone_build
  fi
  await_toolkit
  lane_stage "windows: build" scripts/windows.sh
}
start_lane 10 builds_lane

stage "plain: tests" unit_tests build
stage "plain: soak" soak_tests build

await "asan: build"
stage "asan: tests" unit_tests build-asan
stage "asan: soak" soak_tests build-asan

await "fuzz: build"
stage "fuzz: 30 s per target" scripts/fuzz.sh 30

await "tsan: build"
stage "tsan: window tests" ctest --test-dir build-tsan --output-on-failure -L ui
stage "tsan: large-file loading" ctest --test-dir build-tsan --output-on-failure -R '^LargeFileTest\.'

await "package: build"
stage "package: check" bash -c 'scripts/check-package.sh build-package/corvane-nlp_*.deb'

if [ "$tree" = "$repo" ]; then
  await "fresh clone: build"
  stage "fresh clone: tests" unit_tests "$work/clone/build"
fi

toolkit_cached || await "$toolkit_stage"
await "windows: build"
stage "windows: tests under Wine" env CORVANE_LINUX_BUILD=build scripts/windows/test.sh build-windows

end_run finished
