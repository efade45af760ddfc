#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time:
#   fuzz.sh <build folder> <seconds> [built textures folder, for the picture seeds]
# Targets run side by side (each is single-threaded), at most half the cores at once.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/${1:-build-fuzz}"
seconds="${2:-60}"
textures="${3:-$root/build/data/textures}"
jobs="${VELKO_FUZZ_JOBS:-$(( $(nproc) / 2 > 0 ? $(nproc) / 2 : 1 ))}"
shopt -s nullglob
targets=("$dir"/fuzz/fuzz_*)
logs="$(mktemp -d)"
trap 'rm -rf "$logs"' EXIT
# seeds of the file targets, made fresh by the game's own writers
made="$dir/fuzz/seeds"
if [[ -x "$dir/fuzz/make_fuzz_seeds" ]]; then
  rm -rf "$made"
  "$dir/fuzz/make_fuzz_seeds" "$made" "$root/data/layouts" "$textures"
fi

run_one() {
  local t="$1" name work
  name="$(basename "$t")"
  name="${name#fuzz_}"
  work="$(mktemp -d)"
  local seeds=()
  if [[ -d "$root/fuzz/corpus/$name" ]]; then seeds+=("$root/fuzz/corpus/$name"); fi
  if [[ -d "$made/$name" ]]; then seeds+=("$made/$name"); fi
  if "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      "$work" "${seeds[@]}" > "$logs/$name.log" 2>&1; then
    echo ok > "$logs/$name.status"
  else
    echo failed > "$logs/$name.status"
  fi
  rm -rf "$work"
}

running=0
for t in "${targets[@]}"; do
  echo "fuzzing $(basename "$t") for ${seconds}s"
  run_one "$t" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait || true

passed=0
failed=0
for t in "${targets[@]}"; do
  name="$(basename "$t")"
  name="${name#fuzz_}"
  if [[ "$(cat "$logs/$name.status" 2>/dev/null)" == ok ]]; then
    passed=$((passed + 1))
    grep -E '^stat::number_of_executed_units' "$logs/$name.log" | sed "s/^/$name: /" || true
  else
    failed=$((failed + 1))
    echo "fuzz target $name failed:"
    tail -n 60 "$logs/$name.log"
  fi
done
if ((${#targets[@]})); then echo "fuzz: $passed passed, $failed failed"; fi
[[ $failed -eq 0 ]]
