#!/usr/bin/env bash
# The full versus round robin of the six characters over the five stages, with its win table.
# Needs a build with the data pack: scripts/round_robin.sh [build folder]
set -euo pipefail
build="${1:-build}"
exec "$build/tests/test_chars" --gtest_also_run_disabled_tests \
    --gtest_filter='RoundRobin.DISABLED_WinTableOverEveryStage'
