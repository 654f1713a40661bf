#!/usr/bin/env bash
# Builds wxWidgets' Windows port (static, Unicode) with MinGW-w64, with the
# libpng and expat it needs, from Debian's source packages, into a cache
# folder outside the checkout keyed by the toolkit's version and the
# compiler's. Does nothing when that folder is complete already. Prints the
# folder as its last line.
#   scripts/windows/build-toolkit.sh            build it unless it is cached
#   scripts/windows/build-toolkit.sh --cached   only tell: exit 0 when cached
#   CORVANE_CACHE   the cache's root (default ~/.cache/corvane-nlp)
set -euo pipefail
cd "$(dirname "$0")/../.."
repo=$PWD

triple=x86_64-w64-mingw32
gcc_version=$($triple-g++-posix -dumpfullversion)
wx_version=$(apt-cache showsrc wxwidgets3.2 | sed -n 's/^Version: //p' | sort -V | tail -1)
[ -n "$wx_version" ] || { echo "wxwidgets3.2's source is not known to apt; run scripts/windows/install-deps.sh" >&2; exit 1; }
cache=${CORVANE_CACHE:-$HOME/.cache/corvane-nlp}
# The configuration's own name is part of the key: a changed configuration
# builds afresh instead of reusing a toolkit built another way.
config=static-pch
prefix=$cache/wxmsw-${wx_version}-mingw-gcc-${gcc_version}-${config}
if [ -e "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
[ "${1:-}" != --cached ] || exit 1

# One build at a time: a second caller waits for the first and uses its
# result.
mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ -e "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$(mktemp -d "$cache/.build-XXXXXX")
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix"
started=$SECONDS

# The security suite's sources are not always served: take each package's
# source from the release itself.
fetch_source() {
  (cd "$work" && apt-get source -qq --only-source "$1/bookworm" >/dev/null 2>&1 ||
    (cd "$work" && apt-get source -qq --only-source "$1"))
  find "$work" -maxdepth 1 -mindepth 1 -type d -name "$2-*" | head -1
}

cmake_static() {
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
    -DCORVANE_MSW_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF "$@" >/dev/null
  cmake --build "$build" -j2 >/dev/null
  cmake --install "$build" >/dev/null
}

echo "Building libpng for Windows" >&2
png_src=$(fetch_source libpng1.6 libpng1.6)
cmake_static "$png_src" "$work/png-build" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY=/usr/$triple/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$triple/include

echo "Building expat for Windows" >&2
expat_src=$(fetch_source expat expat)
cmake_static "$expat_src/expat" "$work/expat-build" -DEXPAT_DTD=OFF -DEXPAT_BUILD_TOOLS=OFF \
  -DEXPAT_BUILD_EXAMPLES=OFF -DEXPAT_BUILD_TESTS=OFF -DEXPAT_BUILD_DOCS=OFF -DEXPAT_SHARED_LIBS=OFF

echo "Building wxWidgets $wx_version for Windows (about 20 minutes on two idle cores)" >&2
wx_src=$(fetch_source wxwidgets3.2 wxwidgets3.2)
mkdir -p "$work/wx-build"
(
  cd "$work/wx-build"
  # Precompiled headers: each library's common header is compiled once
  # instead of in every source file, which takes about 40 % off the build.
  "$wx_src/configure" --host=$triple --prefix="$prefix" \
    CC=$triple-gcc-posix CXX=$triple-g++-posix \
    CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
    CXXFLAGS="-O2" CFLAGS="-O2" \
    --enable-pch --with-msw --disable-shared --enable-unicode \
    --with-zlib=sys --with-libpng=sys --with-expat=sys \
    --without-libjpeg --without-libtiff --without-liblzma --without-libcurl \
    --without-opengl --disable-webview --disable-mediactrl --disable-stc \
    --disable-aui --disable-propgrid --disable-ribbon --disable-xrc \
    --disable-richtooltip --disable-debugreport --disable-sockets --disable-protocol \
    --disable-url --disable-fs_inet --disable-webrequest --disable-gtktest \
    --disable-tests --enable-accessibility >"$work/configure.log" 2>&1 ||
    { tail -30 "$work/configure.log" >&2; exit 1; }
  make -j2 >"$work/make.log" 2>&1 || { tail -40 "$work/make.log" >&2; exit 1; }
  make install >/dev/null
)
echo "Built in $((SECONDS - started)) s" >&2
echo "$((SECONDS - started))" >"$prefix/.build-seconds"
touch "$prefix/.complete"
echo "$prefix"
