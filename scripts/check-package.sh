#!/usr/bin/env bash
# Checks a built Debian package of corvane-nlp: lists its contents and
# control fields, runs Debian's lintian and AppStream's validator on it
# (any error or warning fails the check), unpacks it into a temporary root
# and runs the programs from there, started from an empty folder so nothing
# of the repository or the build tree can be found by accident.
# Usage: scripts/check-package.sh [PACKAGE.deb] (default: the one in build-package/,
# which scripts/package.sh leaves alone there)
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
deb="${1:-$(ls "$repo"/build-package/corvane-nlp_*.deb)}"
deb="$(realpath "$deb")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

echo "== $(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb -I "$deb"
dpkg-deb -c "$deb"

# apt resolves the Depends line against the archive without installing.
apt-get install --simulate --no-install-recommends "$deb"

depends="$(dpkg-deb -f "$deb" Depends)"
for library in libwxgtk3.2 libwxbase3.2 libstdc++6; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

files="$(dpkg-deb -c "$deb" | awk '{print $NF}')"
for path in ./usr/bin/corvane-nlp ./usr/bin/corvane-cli \
  ./usr/share/man/man1/corvane-cli.1.gz \
  ./usr/share/man/man1/corvane-nlp.1.gz \
  ./usr/share/doc/corvane-nlp/copyright \
  ./usr/share/doc/corvane-nlp/changelog.gz \
  ./usr/share/metainfo/io.github.corvane_nlp.corvane_nlp.metainfo.xml \
  ./usr/share/applications/corvane-nlp.desktop \
  ./usr/share/icons/hicolor/48x48/apps/corvane-nlp.png \
  ./usr/share/icons/hicolor/256x256/apps/corvane-nlp.png \
  ./usr/share/corvane-nlp/Assets/corvane_logo_small.png \
  ./usr/share/corvane-nlp/Assets/quorrel_simple_robot0.png \
  ./usr/share/doc/corvane-nlp/README.md; do
  grep -qxF "$path" <<<"$files" || fail "the package lacks $path"
done

echo "== lintian"
# Every tag is listed (--info explains each); an error or a warning fails.
lintian --info --display-info --pedantic --fail-on error,warning "$deb" ||
  fail "lintian found errors or warnings in $(basename "$deb")"

root="$work/root"
dpkg -x "$deb" "$root"

echo "== changelog"
zcat "$root/usr/share/doc/corvane-nlp/changelog.gz" >"$work/changelog"
changelog_version="$(dpkg-parsechangelog -l "$work/changelog" -S Version)"
package_version="$(dpkg-deb -f "$deb" Version)"
[ "$changelog_version" = "$package_version" ] ||
  fail "the changelog's latest entry is $changelog_version, the package is $package_version"

echo "== AppStream metadata"
# --no-net: the screenshot's URL is not fetched, so the check passes offline;
# validate-tree also checks the metadata against the desktop entry and icon.
appstreamcli validate --no-net --pedantic --explain "$root"/usr/share/metainfo/*.metainfo.xml ||
  fail "appstreamcli validate found errors or warnings"
appstreamcli validate-tree --no-net --pedantic "$root" || fail "appstreamcli validate-tree found errors or warnings"
mkdir "$work/empty"
cd "$work/empty"

echo "== corvane-cli from the unpacked package"
cli="$root/usr/bin/corvane-cli"
"$cli" --help | tee "$work/help.txt"
grep -q "^Usage: .*corvane-cli" "$work/help.txt" || fail "corvane-cli --help printed no usage line"
"$cli" train --out "$work/genesis.mem" "$repo/samples/genesis.txt"
"$cli" generate --model "$work/genesis.mem" --topic God --length 12 --seed 7
echo

echo "== manual page"
page="$(zcat "$root/usr/share/man/man1/corvane-cli.1.gz")"
for expected in '^\.SH NAME' '^\.SH COMMANDS' '^\.SS "corvane\\-cli train' '^\.SS "corvane\\-cli generate' \
  '^\\fB\\-\\-max\\-search\\fR'; do
  grep -q "$expected" <<<"$page" || fail "the manual page lacks $expected"
done
if grep -q "$repo\|build-package" <<<"$page"; then fail "the manual page names the build folder"; fi

echo "== desktop entry"
report="$(desktop-file-validate "$root/usr/share/applications/corvane-nlp.desktop" 2>&1)" || true
[ -z "$report" ] || fail "desktop-file-validate: $report"

echo "== corvane-nlp from the unpacked package"
# Starts the window on a virtual screen, waits for the main window (titled
# "Corvane-nlp"; GTK maps a small helper window of the same class before it),
# then closes it. The program reports on stderr when a picture is not found;
# it reads them all while it builds the window, before showing it.
xvfb-run -a bash -c '
  "$0" 2>"$1" &
  pid=$!
  shown() { xwininfo -root -tree 2>/dev/null | grep -qF "\"Corvane-nlp\": ("; }
  for _ in $(seq 100); do
    shown && break
    kill -0 "$pid" 2>/dev/null || { echo "corvane-nlp ended early" >&2; exit 1; }
    sleep 0.2
  done
  shown || { echo "no corvane-nlp main window appeared" >&2; kill "$pid"; exit 1; }
  kill "$pid"
  wait "$pid" 2>/dev/null || true
' "$root/usr/bin/corvane-nlp" "$work/nlp-stderr.txt"
if grep -q "missing" "$work/nlp-stderr.txt"; then fail "$(cat "$work/nlp-stderr.txt")"; fi

echo "check-package: $(basename "$deb") is fine"
