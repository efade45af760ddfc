#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for a bounded time: fuzz.sh <build folder> <seconds>
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/${1:-build-fuzz}"
seconds="${2:-60}"
shopt -s nullglob
targets=("$dir"/fuzz/fuzz_*)
passed=0
failed=0
# seeds of the file targets, made fresh by the game's own writers
made="$dir/fuzz/seeds"
if [[ -x "$dir/fuzz/make_fuzz_seeds" ]]; then
  rm -rf "$made"
  "$dir/fuzz/make_fuzz_seeds" "$made" "$root/data/layouts"
fi
for t in "${targets[@]}"; do
  name="$(basename "$t")"
  name="${name#fuzz_}"
  work="$(mktemp -d)"
  seeds=()
  if [[ -d "$root/fuzz/corpus/$name" ]]; then seeds+=("$root/fuzz/corpus/$name"); fi
  if [[ -d "$made/$name" ]]; then seeds+=("$made/$name"); fi
  echo "fuzzing $name for ${seconds}s"
  if "$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 \
      "$work" "${seeds[@]}" > "$work.log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    tail -n 60 "$work.log"
  fi
  rm -rf "$work" "$work.log"
done
if ((${#targets[@]})); then echo "fuzz: $passed passed, $failed failed"; fi
[[ $failed -eq 0 ]]
