#!/usr/bin/env bash
# Writes the manual page of corvane-cli, gzipped: help2man turns the tool's
# --help into the page, cli/corvane-cli.h2m adds the prose sections, and the
# help of every subcommand becomes a COMMANDS section.
# Usage: make_man_page.sh CORVANE-CLI VERSION OUT.1.gz
set -euo pipefail
cli=$(realpath "$1") version=$2 out=$3
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Called by its bare name, so the usage lines read "corvane-cli ...", not the
# build path.
ln -s "$cli" "$work/corvane-cli"
export PATH="$work:$PATH"

# CLI11 help: a description line, a "Usage:" line, then "Positionals:" and
# "Options:" blocks of "  NAME TYPE...   Description" lines.
subcommand_roff() {
  corvane-cli "$1" --help | awk '
    function roff(text) { gsub(/\\/, "\\e", text); gsub(/-/, "\\-", text); return text }
    NR == 1 { description = $0; next }
    /^Usage: / { sub(/^Usage: /, ""); printf ".SS \"%s\"\n%s\n", roff($0), roff(description); next }
    /^  -h,--help / { next }
    /^  [^ ]/ {
      match($0, /^  [^ ]+/); name = substr($0, 3, RLENGTH - 2); rest = substr($0, RLENGTH + 1)
      match(rest, /  +[^ ]/); type = substr(rest, 1, RSTART - 1); help = substr(rest, RSTART + RLENGTH - 1)
      sub(/^ +/, "", type)
      printf ".TP\n\\fB%s\\fR%s\n%s\n", roff(name), type == "" ? "" : " \\fI" roff(type) "\\fR", roff(help)
    }'
}

# help2man places sections of its own in the order they come, so COMMANDS
# goes first to follow OPTIONS.
{
  echo "[COMMANDS]"
  for command in $(corvane-cli --help | awk '/^Subcommands:/ { on = 1; next } on && NF { print $1 }'); do
    subcommand_roff "$command"
  done
  echo
  cat "$here/corvane-cli.h2m"
} >"$work/include.h2m"

help2man --no-info --version-string="$version" --include="$work/include.h2m" \
  --name="train, inspect and generate from Corvane memories" corvane-cli >"$work/corvane-cli.1"
gzip -9n <"$work/corvane-cli.1" >"$out"
