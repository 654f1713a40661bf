#!/usr/bin/env bash
# Installs the Debian packages the build, the tests, the desktop program,
# the Debian package (scripts/package.sh) and the benchmarks need. Does
# nothing when they are all present already.
#   scripts/install-deps.sh        what building, testing and running need
#   scripts/install-deps.sh fuzz   also clang and its libFuzzer runtime
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config git ccache
  libwxgtk3.2-dev libglib2.0-dev libgtest-dev libcli11-dev nlohmann-json3-dev
  xvfb xauth x11-utils imagemagick xdotool
  dbus-daemon at-spi2-core python3-pyatspi
  help2man dpkg-dev file desktop-file-utils xz-utils time lintian appstream 7zip
)
if [ "${1:-}" = fuzz ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
