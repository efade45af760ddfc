#!/usr/bin/env bash
# Sets up, builds code, data and tests, and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/setup.sh"
# play.sh leaves the tests and benchmarks switched off in the same build folder's cache
bash "$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKO_BUILD_TESTS=ON \
  -DVELKO_BUILD_BENCH=ON -DVELKO_BUILD_DATA=ON
cd "$root/build"
ctest --output-on-failure --no-tests=error --parallel "$(nproc)" --timeout 600
