#!/usr/bin/env bash
# The hits the computer brain takes in every story stage at every difficulty without the test
# switch that keeps side 0 whole (not part of CI). Usage: scripts/story-hits.sh [build folder]
set -euo pipefail
build=${1:-build}
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$build/tests/test_story" \
    --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_HitsTheBrainTakes*' |
    grep '^hits'
