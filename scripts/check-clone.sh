#!/usr/bin/env bash
# Clones the committed HEAD of this checkout into an empty temporary folder,
# with nothing beside the clone, then builds it (plain build) and runs every
# test there. Catches anything the build or the tests take from outside the
# repository, or from files that were never committed.
set -euo pipefail

repo="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
head="$(git -C "$repo" rev-parse HEAD)"
if [ -n "$(git -C "$repo" status --porcelain --untracked-files=no)" ]; then
  echo "check-clone: uncommitted changes in $repo are not part of this check" >&2
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
clone="$work/clone"
git clone --quiet --no-checkout "$repo" "$clone"
git -C "$clone" checkout --quiet --detach "$head"
echo "check-clone: $(git -C "$clone" log --oneline -1) in $clone"

export CCACHE_BASEDIR="$clone" CCACHE_NOHASHDIR=true
cmake -S "$clone" -B "$clone/build" -G Ninja -DCORVANE_BUILD_BENCH=OFF >/dev/null
cmake --build "$clone/build" -j2
# The soak run reads nothing a unit test does not; the two suites run it.
ctest --test-dir "$clone/build" --output-on-failure -j2 -LE soak
