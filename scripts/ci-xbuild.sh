#!/usr/bin/env bash
# CI: determinism across builds. Builds the GCC Debug game (preset debug, the game alone), then
# every build's game plays the same recorded games back and must print the reference's digest
# for every frame: RelWithDebInfo (build/, the reference, whose data pack all of them read),
# GCC Debug, GCC Release, clang Debug and Release, and GCC Debug under AddressSanitizer and
# UBSan. Run it once those builds exist.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
start=$SECONDS
cmake --preset debug
cmake --build --preset debug --parallel "$(nproc)"
bash scripts/compare-builds.sh build build-debug build-release build-clang-Debug \
  build-clang-Release build-asan
echo "ci-xbuild: $((SECONDS - start)) s"
