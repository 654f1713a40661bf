#!/usr/bin/env bash
# The Windows build's tests, under Wine in a prefix of their own:
# - the engine's, the files' and the fuzz replay suites, cross-built (ctest);
# - the command-line tool's suite, built for Linux, driving corvane-cli.exe;
# - the same bytes from both builds: a memory trained from KJV, seeded text,
#   and each build loading the other's memory;
# - the window: starts, loads, trains, generates, exports, saves, closes;
# - the installer: silent install and uninstall.
#   scripts/windows/test.sh BUILD_DIR   (scripts/windows.sh test calls it)
#   CORVANE_LINUX_BUILD   the Linux build whose command-line suite and
#                         corvane-cli to use (default build/; built if missing)
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
cd "$(dirname "$0")/../.."
repo=$PWD
build=$(cd "$1" && pwd)
linux_build=${CORVANE_LINUX_BUILD:-build}

work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# Wine links the profile's folders into $HOME: keep them in the work folder.
export HOME=$work/home
mkdir -p "$HOME"
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
# One server, and one program that lives through the whole run, so that
# Wine's own services start once, here, with nothing of ours open: started
# later by a test's program they would inherit the test runner's pipes and
# keep its reader waiting for ever.
wineserver -p
sleep infinity | wine cmd.exe >/dev/null 2>&1 &

failures=0
step() {
  echo "== windows: $1"
}
check() {
  if "$@"; then echo "ok: ${label}"; else echo "FAIL: ${label}"; failures=$((failures + 1)); fi
}

step "engine, files and fuzz replay suites"
label="suites under Wine"
check ctest --test-dir "$build" --output-on-failure -L windows

step "command-line suite driving corvane-cli.exe"
[ -x "$linux_build/tests/cli_tests" ] || {
  cmake -S . -B "$linux_build" -G Ninja >/dev/null
  cmake --build "$linux_build" -j2 --target cli_tests
}
cli=$work/corvane-cli
printf '#!/bin/sh\nexec wine "%s" "$@"\n' "$build/corvane-cli.exe" >"$cli"
chmod +x "$cli"
# FIFOs and /dev/full are Linux's own; Wine shows a pseudo-terminal as a
# console of its own, which redraws and wraps the text it is given.
cli_suite() {
  env CORVANE_CLI="$cli" timeout 900 "$linux_build/tests/cli_tests" \
    --gtest_filter='-Cases/CliFailureTest.ReportsOneClearLineAndTheRightExitCode/OutIsAFifoNobodyReads:GenerateCliTest.OutputThatCannotBeWrittenFails:GenerateCliTest.OnATerminalTheTextEndsItsLine' \
    >"$work/cli.log" 2>&1 || { grep -E 'Failure|FAILED|Expected|Which is' "$work/cli.log" | head -40; return 1; }
  grep -E '^\[  PASSED  \]' "$work/cli.log"
}
label="command-line suite"
check cli_suite

step "the same bytes from both builds"
linux_cli=$linux_build/cli/corvane-cli
[ -x "$linux_cli" ] || cmake --build "$linux_build" -j2 --target corvane-cli
xz -dc bench/corpora/kjv.txt.xz >"$work/kjv.txt"
"$linux_cli" train --out "$work/linux.mem" "$work/kjv.txt" >/dev/null 2>&1
wine "$build/corvane-cli.exe" train --out "$work/windows.mem" "$work/kjv.txt" >/dev/null 2>&1
label="a memory trained from KJV is the same file"
check cmp -s "$work/linux.mem" "$work/windows.mem"
generate_args=(generate --topic God --target light --length 60 --seed 42 --count 3)
"$linux_cli" "${generate_args[@]}" --model "$work/windows.mem" >"$work/linux.txt" 2>/dev/null
wine "$build/corvane-cli.exe" "${generate_args[@]}" --model "$work/linux.mem" >"$work/windows.txt" 2>/dev/null
label="seeded text is the same, each build reading the other's memory"
check cmp -s "$work/linux.txt" "$work/windows.txt"
label="the seeded text is not empty"
check test -s "$work/linux.txt"

step "the window"
label="window: loads, trains, generates, exports, saves, asks before closing"
check scripts/windows/test-window.sh "$build" "$work/window"

step "the installer"
label="installer"
check scripts/windows/test-installer.sh "$build"

echo "windows: $failures failed"
[ "$failures" -eq 0 ]
