#!/usr/bin/env bash
# Builds the library as a named commit has it, for the benchmarks' "x main" columns: a git
# worktree of the commit in OUTDIR/src, and its library, Release, in OUTDIR/build, with its
# namespaces renamed (BinHexTools to BinHexToolsMain, platform to platform_main) so that
# it links into one program beside ours. Usage: bench/build_baseline.sh COMMIT OUTDIR
set -euo pipefail
commit=$1
out=$(realpath -m "$2")
repo=$(git -C "$(dirname "$0")" rev-parse --show-toplevel)
want=$(git -C "$repo" rev-parse --verify "$commit^{commit}")
if [ -e "$out/src" ] && [ "$(git -C "$out/src" rev-parse HEAD 2>/dev/null)" != "$want" ]; then
  git -C "$repo" worktree remove --force "$out/src"
fi
if [ ! -e "$out/src" ]; then
  mkdir -p "$out"
  git -C "$repo" worktree prune  # a worktree whose directory went with a cleaned build
  git -C "$repo" worktree add --detach "$out/src" "$want" >/dev/null
fi
renames="-DBinHexTools=BinHexToolsMain -Dplatform=platform_main"
cmake -S "$out/src" -B "$out/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBINHEX_BUILD_UI=OFF -DBINHEX_BUILD_TESTS=OFF "-DCMAKE_CXX_FLAGS=$renames" >/dev/null
cmake --build "$out/build" --target binhextools -j "${JOBS:-4}" >/dev/null
echo "$want" > "$out/commit"
