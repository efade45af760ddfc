#!/usr/bin/env bash
# The full versus round robin of the six characters over the five stages, with its win table.
# Needs a build with the data pack: scripts/round_robin.sh [build folder] [--delays]
# --delays plays it four times with side 1's brain starting later each time (for tuning).
set -euo pipefail
build="${1:-build}"
test=RoundRobin.WinTableOverEveryStage
if [ "${2:-}" = "--delays" ]; then test=RoundRobin.DISABLED_WinTableOverStartDelays; fi
exec "$build/tests/test_chars" --gtest_also_run_disabled_tests --gtest_filter="$test"
