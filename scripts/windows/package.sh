#!/usr/bin/env bash
# Packs the Windows build in BUILD_DIR into the two things handed to users:
#   BUILD_DIR/corvane-nlp-VERSION-setup.exe     NSIS installer
#   BUILD_DIR/corvane-nlp-VERSION-portable.zip  folder corvane-nlp-VERSION/
# VERSION comes from the top-level CMakeLists.txt. Prints one line for each.
# Usage: scripts/windows/package.sh BUILD_DIR
set -euo pipefail

[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=$(cd "$1" 2>/dev/null && pwd) || { echo "error: no folder $1" >&2; exit 1; }

version=$(sed -n 's/^project(corvane-nlp VERSION \([0-9][0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
[ -n "$version" ] || { echo "error: no version in $repo/CMakeLists.txt" >&2; exit 1; }

for exe in corvane-nlp.exe corvane-cli.exe; do
  [ -f "$build_dir/$exe" ] || {
    echo "error: $build_dir/$exe is missing: build the Windows programs first" >&2
    exit 1
  }
done
for tool in makensis zip convert; do
  command -v "$tool" >/dev/null || { echo "error: $tool is missing: run scripts/windows/install-deps.sh" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One list of pictures for the installer, its uninstaller and the zip, so a
# picture added to Assets/ is shipped and removed again without edits here.
shopt -s nullglob
pictures=("$repo"/Assets/*.png)
shopt -u nullglob
[ ${#pictures[@]} -gt 0 ] || { echo "error: no pictures in $repo/Assets" >&2; exit 1; }
for picture in "${pictures[@]}"; do
  name=$(basename "$picture")
  # NSIS strings cannot hold these without escaping; the file names never need them.
  case $name in *[\"\$\`\\]*) echo "error: unsupported file name Assets/$name" >&2; exit 1 ;; esac
  # shellcheck disable=SC2016 # ${ASSET_OP} is for makensis to expand
  printf '!insertmacro ${ASSET_OP} "%s"\n' "$name"
done >"$work/assets.nsh"

# The finish page's side picture: the logo on a dark ground, as a 24-bit
# BMP of the size Modern UI expects, in place of NSIS's own.
convert -size 164x314 xc:'#1e2636' \( "$repo/Assets/corvane_logo_small.png" -resize 148x \) \
  -gravity north -geometry +0+96 -composite -alpha off -type TrueColor "BMP3:$work/side.bmp"

setup=$build_dir/corvane-nlp-$version-setup.exe
rm -f "$setup"
if ! makensis -V2 -WX -NOCD \
  "-DVERSION=$version" "-DBUILD_DIR=$build_dir" "-DSOURCE_DIR=$repo" \
  "-DOUTFILE=$setup" "-DASSETS_NSH=$work/assets.nsh" "-DSIDE_BITMAP=$work/side.bmp" \
  "$repo/packaging/windows/corvane-nlp.nsi" >"$work/makensis.log" 2>&1; then
  cat "$work/makensis.log" >&2
  echo "error: makensis failed" >&2
  exit 1
fi
echo "$setup"

folder=corvane-nlp-$version
stage=$work/stage/$folder
mkdir -p "$stage/Assets"
cp "$build_dir/corvane-nlp.exe" "$build_dir/corvane-cli.exe" "$repo/README.md" "$repo/LICENSE" "$stage/"
cp "${pictures[@]}" "$repo/Assets/corvaneico.ico" "$stage/Assets/"
# Notepad before Windows 10 shows a file with bare line feeds as one line.
sed 's/$/\r/' "$repo/packaging/windows/portable-readme.txt" >"$stage/portable-readme.txt"

# zip adds to an existing archive: start from nothing.
portable=$build_dir/corvane-nlp-$version-portable.zip
rm -f "$portable"
(cd "$work/stage" && zip -q -r -X "$portable" "$folder")
echo "$portable"
