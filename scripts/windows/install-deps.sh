#!/usr/bin/env bash
# Installs the Debian packages the Windows build and its tests need: the
# MinGW-w64 cross compiler (POSIX threads, so std::thread works), Wine to run
# what it builds, NSIS for the installer, and what fetching the toolkit's own
# sources takes. Adds a deb-src entry, made from the machine's own Debian
# sources, so that `apt-get source` can fetch wxWidgets, libpng and expat.
# Does nothing when all is present already.
set -euo pipefail

packages=(
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev
  wine64 wine xvfb xauth imagemagick xdotool nsis zip unzip
  cmake ninja-build make dpkg-dev ccache
)

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done

# One sources file of our own with the deb-src twins of the machine's own
# Debian entries (same mirrors, same suites).
src_list=/etc/apt/sources.list.d/corvane-deb-src.sources
needs_update=0
if [ ! -e "$src_list" ]; then
  entries=""
  if [ -e /etc/apt/sources.list.d/debian.sources ]; then
    entries=$(sed -n 's/^Types:.*\bdeb\b.*$/Types: deb-src/; p' /etc/apt/sources.list.d/debian.sources)
  elif [ -e /etc/apt/sources.list ]; then
    entries=$(sed -n 's/^deb \(.*\)$/deb-src \1/p' /etc/apt/sources.list)
    src_list=/etc/apt/sources.list.d/corvane-deb-src.list
  fi
  if [ -n "$entries" ]; then
    printf '%s\n' "$entries" | "${sudo_cmd[@]}" tee "$src_list" >/dev/null
    needs_update=1
  fi
fi

[ ${#missing[@]} -eq 0 ] && [ $needs_update -eq 0 ] && exit 0
"${sudo_cmd[@]}" apt-get update
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
