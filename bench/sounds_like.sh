#!/usr/bin/env bash
# Which memory does a text sound like: memories trained on three texts of
# different kinds (the King James Version, the Brown corpus and the
# definitions of Debian's dict-gcide, GNU's Collaborative International
# Dictionary of English), each without the last tenth of its lines; that
# tenth cut into paragraphs of 100 words, each scored by the three
# (`corvane-cli score --lines`). Prints how often each text's paragraphs
# scored lowest under each memory, and the share the right one won.
# Usage: bench/sounds_like.sh BROWN.txt [CLI]
# The dictionary is fetched with apt-get download and read from its first
# 4.2 MB, about the size of the other two; nothing is installed.
set -euo pipefail
brown=${1:?usage: bench/sounds_like.sh BROWN.txt [corvane-cli]}
cd "$(dirname "$0")/.."
cli=${2:-build-release/cli/corvane-cli}
[ -x "$cli" ] || { echo "bench/sounds_like.sh: build $cli first" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt-get download fetches as the _apt user where it can
xz -dc bench/corpora/kjv.txt.xz >"$work/kjv.txt"
cp "$brown" "$work/brown.txt"
if ! (cd "$work" && apt-get download dict-gcide >/dev/null 2>&1); then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update >/dev/null
  (cd "$work" && apt-get download dict-gcide >/dev/null)
fi
dpkg-deb -x "$work"/dict-gcide_*.deb "$work/root"
(zcat "$work/root/usr/share/dictd/gcide.dict.dz" | iconv -f UTF-8 -t UTF-8 -c || true) | head -c 4200000 >"$work/gcide.txt"

names=(kjv brown gcide)
models=()
for name in "${names[@]}"; do
  lines=$(wc -l <"$work/$name.txt")
  held=$((lines / 10))
  head -n $((lines - held)) "$work/$name.txt" >"$work/$name.train.txt"
  # 100 words a line, the last shorter paragraph dropped.
  tail -n "$held" "$work/$name.txt" | tr -s ' \t\r\n' '\n\n\n\n' | awk 'NF {
      words = words (count ? " " : "") $0; if (++count == 100) { print words; words = ""; count = 0 } }' \
    >"$work/$name.paragraphs.txt"
  "$cli" train --out "$work/$name.mem" "$work/$name.train.txt" >/dev/null 2>&1
  models+=(--model "$work/$name.mem")
done

echo "paragraphs of 100 words from the held-out tenth of each text; columns: the memory that scored them lowest"
printf '%-8s %8s %8s %8s %8s\n' text kjv brown gcide right
for k in "${!names[@]}"; do
  name=${names[$k]}
  "$cli" score "${models[@]}" --lines --json "$work/$name.paragraphs.txt" |
    grep '"line":' | grep -o '"best":[0-9]*' | cut -d: -f2 >"$work/$name.best"
  awk -v name="$name" -v right="$k" '{ n[$1]++; all++ } END {
      printf "%-8s %8d %8d %8d %7.1f%%\n", name, n[0], n[1], n[2], 100 * n[right] / all }' "$work/$name.best"
done
cat "$work"/*.best | wc -l | awk '{ printf "%d paragraphs in all\n", $1 }'
for k in "${!names[@]}"; do awk -v right="$k" '$1 == right' "$work/${names[$k]}.best"; done | wc -l |
  awk -v all="$(cat "$work"/*.best | wc -l)" '{ printf "right: %d of %d (%.1f%%; goal: at least 95%%)\n", $1, all, 100 * $1 / all }'
