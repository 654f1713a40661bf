#!/usr/bin/env bash
# Uses the Windows window program under Wine on a virtual display as a
# person would, by keyboard: opens a corpus named on its command line,
# trains, saves the memory, generates from "God", exports the text, trains
# again and closes, answering the question about the unsaved memory. Every
# step waits for the window or file it brings about. Leaves a screenshot as
# WORK/window.png. Needs WINEPREFIX set to a prepared prefix.
#   scripts/windows/test-window.sh BUILD_DIR WORK
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR WORK" >&2; exit 2; }
cd "$(dirname "$0")/../.."
build=$(cd "$1" && pwd)
work=$2
mkdir -p "$work"

display=$(for n in $(seq 90 140); do [ -e /tmp/.X$n-lock ] || { echo $n; break; }; done)
Xvfb ":$display" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=:$display
program=
cleanup() {
  [ -n "$program" ] && kill "$program" 2>/dev/null
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

fail() {
  import -window root "$work/window.png" 2>/dev/null || true
  echo "window test: $*" >&2
  exit 1
}

# Waits (up to a minute) for a visible window named exactly $1.
window_named() {
  local id
  for _ in $(seq 1 600); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) && [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
gone() {
  for _ in $(seq 1 600); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}
press() {
  local id=$1
  shift
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  xdotool key --clearmodifiers "$@"
}
answer_message() {  # the box named $1 is up: OK it and wait until it is gone
  local id
  id=$(window_named "$1") || fail "no box \"$1\""
  press "$id" Return
  gone "$1" || fail "box \"$1\" stayed"
}
choose_file() {  # the file dialog named $1 is up: type the Windows path of $2
  local id
  id=$(window_named "$1") || fail "no dialog \"$1\""
  xdotool windowfocus --sync "$id" 2>/dev/null || true
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "$(winepath -w "$2")"
  xdotool key Return
}
cp samples/genesis.txt "$work/genesis.txt"
rm -f "$work/memory.mem" "$work/export.txt"
(cd "$work" && exec wine "$build/corvane-nlp.exe" "$work/genesis.txt") >"$work/window.log" 2>&1 &
program=$!
main=$(window_named 'Corvane-nlp') || fail "the window did not open"
answer_message 'Message'                      # Data Loaded Successfully!

press "$main" ctrl+t
answer_message 'Message'                      # Training Complete!
press "$main" ctrl+s
choose_file 'Save File~' "$work/memory.mem"
answer_message 'Memory is Saved to Disc!'
[ -s "$work/memory.mem" ] || fail "no memory file"

press "$main" G o d Return                    # the topic field has the focus
press "$main" Tab Tab Tab space               # Target, Clear Text, Export...
choose_file 'Save File~' "$work/export.txt"
answer_message 'Message'                      # Text Exported Successfully
[ -s "$work/export.txt" ] || fail "nothing exported"
[ "$(tail -c 2 "$work/export.txt" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "the exported line does not end with CR LF"
grep -q 'God' "$work/export.txt" || fail "the exported text does not hold the topic"

import -window root "$work/window.png"

press "$main" ctrl+t                          # trained again: unsaved
answer_message 'Message'
press "$main" ctrl+q
question=$(window_named 'Unsaved Memory') || fail "closing did not ask about the unsaved memory"
press "$question" d                           # Discard
wait "$program" || fail "the program ended with an error"
program=
echo "window test: passed ($(wc -c <"$work/memory.mem") bytes saved, $(wc -c <"$work/export.txt") bytes exported)"
