#!/usr/bin/env bash
# Writes the large benchmark corpus, about 79 MB of English dictionary and
# technical text from Debian's packages, as one UTF-8 file:
#   dict-gcide            GNU Collaborative International Dictionary of English
#   dict-wn               WordNet 3.0
#   dict-foldoc           Free On-line Dictionary of Computing
#   dict-jargon           the Jargon File
#   debian-reference-en   the Debian Reference, as plain text
# The packages are fetched with apt-get download and unpacked into a
# temporary folder, never installed (the dict-* packages would pull in a
# dictionary server). The gcide text holds three bytes that are not UTF-8;
# iconv drops them, so the whole corpus is UTF-8, as most corpora are.
# Usage: bench/make_large_corpus.sh OUT.txt
set -euo pipefail
out=${1:?usage: bench/make_large_corpus.sh OUT.txt}
packages=(dict-gcide dict-wn dict-foldoc dict-jargon debian-reference-en)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt-get download fetches as the _apt user where it can
if ! (cd "$work" && apt-get download "${packages[@]}" >/dev/null 2>&1); then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update >/dev/null
  (cd "$work" && apt-get download "${packages[@]}" >/dev/null)
fi
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/root"; done
dictd="$work/root/usr/share/dictd"
{
  zcat "$dictd/gcide.dict.dz" | iconv -f UTF-8 -t UTF-8 -c
  zcat "$dictd/wn.dict.dz" "$dictd/foldoc.dict.dz" "$dictd/jargon.dict.dz"
  zcat "$work/root/usr/share/debian-reference/debian-reference.en.txt.gz"
} >"$out.part"
mv "$out.part" "$out"
for deb in "$work"/*.deb; do dpkg-deb -f "$deb" Package Version | sed 's/^[^:]*: //' | paste -sd ' '; done
echo "$(stat -c %s "$out") bytes in $out"
