#!/usr/bin/env bash
# Fuzzes every target of a fuzz build to a number of executions and prints one row each:
# executions, seconds, exec/s, cov/ft, peak RSS and what was found. Not part of CI (the loaders
# take about a quarter of an hour on six cores; field_natives, some ten runs a second, stops at
# the time bound).
#   fuzz-figures.sh [build folder] [executions] [cores] [targets...]
# A slow target is split over several libFuzzer jobs sharing one corpus (their executions add up);
# each job also stops after VELKO_FUZZ_FIGURES_SECONDS (1800). The figures and each job's log stay
# in <build>/fuzz-figures/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="$root/${1:-build-fuzz}"
runs="${2:-1000000}"
seconds="${VELKO_FUZZ_FIGURES_SECONDS:-1800}"
cores="${3:-6}"
shift $(($# > 3 ? 3 : $#))
out="$dir/fuzz-figures"
rm -rf "$out"
mkdir -p "$out"
"$dir/fuzz/make_fuzz_seeds" "$out/seeds" "$root/data/layouts" "$root/build/data/textures"
# the file targets write each input to a file: keep those writes in memory
export TMPDIR="${TMPDIR:-/dev/shm}"

if (($#)); then
  names=("$@")
else
  names=()
  for t in "$dir"/fuzz/fuzz_*; do names+=("$(basename "${t#"$dir"/fuzz/fuzz_}")"); done
fi

# jobs a target gets: the slower ones (about 1,000 exec/s on one core) more
jobs_of() {
  case "$1" in
    texture_loader | temp_record | record_reader | save_file) echo 3 ;;
    field_natives) echo "$cores" ;;
    *) echo 1 ;;
  esac
}

run_target() {
  local name="$1" jobs="$2" work="$out/$1"
  mkdir -p "$work/corpus" "$work/found"
  local seeds=()
  if [[ -d "$root/fuzz/corpus/$name" ]]; then seeds+=("$root/fuzz/corpus/$name"); fi
  if [[ -d "$out/seeds/$name" ]]; then seeds+=("$out/seeds/$name"); fi
  local start end
  start="$(date +%s.%N)"
  (
    cd "$work"
    flags=(-runs=$(((runs + jobs - 1) / jobs)) -max_total_time="$seconds" -rss_limit_mb=2048
      -timeout=10 -print_final_stats=1 -artifact_prefix="$work/found/")
    if ((jobs > 1)); then
      "$dir/fuzz/fuzz_$name" "${flags[@]}" -jobs="$jobs" -workers="$jobs" corpus "${seeds[@]}" \
        > "$work/main.log" 2>&1 || true
    else
      "$dir/fuzz/fuzz_$name" "${flags[@]}" corpus "${seeds[@]}" > "$work/fuzz-0.log" 2>&1 || true
    fi
  )
  end="$(date +%s.%N)"
  echo "$start $end" > "$work/time"
}

summarise() {
  local name="$1" work="$out/$1"
  read -r start end < "$work/time"
  cat "$work"/fuzz-*.log | awk -v name="$name" -v start="$start" -v end="$end" \
    -v found="$(find "$work/found" -type f | wc -l)" '
    /^stat::number_of_executed_units:/ { execs += $2 }
    /^stat::peak_rss_mb:/ { if ($2 > rss) rss = $2 }
    /(DONE|pulse|NEW|REDUCE|INITED)[ \t]+cov: / {
      for (i = 1; i < NF; ++i) {
        if ($i == "cov:" && $(i + 1) > cov) cov = $(i + 1)
        if ($i == "ft:" && $(i + 1) > ft) ft = $(i + 1)
      }
    }
    /^(==[0-9]+==ERROR|SUMMARY: )/ { ++errors }
    END {
      s = end - start
      printf "%-16s %10d %8.0f %9.0f %6d/%-6d %6d MB  %s\n", name, execs, s, execs / s, cov, ft,
        rss, (found + errors) ? found " found, " errors " reports" : "none"
    }'
}

declare -A cores_of
free="$cores"
for name in "${names[@]}"; do
  want="$(jobs_of "$name")"
  ((want > cores)) && want="$cores"
  while ((free < want)); do
    wait -n -p done_pid || true
    free=$((free + cores_of[$done_pid]))
    unset "cores_of[$done_pid]"
  done
  echo "fuzzing $name: $runs executions over $want job(s)" >&2
  run_target "$name" "$want" &
  cores_of[$!]="$want"
  free=$((free - want))
done
wait

printf "%-16s %10s %8s %9s %13s %9s  %s\n" target executions seconds exec/s cov/ft "peak RSS" \
  findings | tee "$out/figures.txt"
for name in "${names[@]}"; do summarise "$name"; done | tee -a "$out/figures.txt"
