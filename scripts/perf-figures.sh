#!/usr/bin/env bash
# The performance figures, measured in one run so they share the machine's state:
#   1. CPU per frame: the frame benchmarks (a busy versus with and without its draw, the fields at
#      their pool limit, each stage background);
#   2. start-up to the first opening frame: the whole process of the game closing its window at
#      frame 1 (the opening's first picture), over GL on SDL's offscreen video;
#   3. peak RSS in play: a versus against the CPU set up by scripted keys, several thousand
#      frames drawn through GL, and the same versus headless (the game without the GL driver);
#   4. a clean build of code and data in a fresh build folder.
# Not part of CI. perf-figures.sh [build folder] [build jobs]; needs a RelWithDebInfo build
# with the data pack and the benchmarks (the default preset). Keeps everything it measured in
# <build>/perf-figures/.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
jobs="${2:-8}"
runs="${VELKO_PERF_RUNS:-5}"
play_frames="${VELKO_PERF_FRAMES:-6000}"
out="$build/perf-figures"
rm -rf "$out"
mkdir -p "$out/run"
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
export VELKO_DATA_DIR="$build/data"

machine() { echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"; }
echo "machine: $(machine)"

# the median of numbers, one a line
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "== CPU per frame (Google Benchmark; real and CPU time per frame)"
"$build/bench/bench_game_frame" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  2> "$out/bench_game_frame.err" | tee "$out/bench_game_frame.txt" | grep -E '_(median)|^Bench'
for b in field_frame bg_frame; do
  "$build/bench/bench_$b" 2> "$out/bench_$b.err" | tee "$out/bench_$b.txt" | grep -E '^BM_|^Bench'
done

# The game keeps its save and log in the folder it starts in.
cd "$out/run"
echo "== start-up to the first opening frame (whole process, $runs runs after one warm-up)"
"$build/velko" --skip-launcher --frames=1 > /dev/null 2>&1 || true
for ((i = 0; i < runs; ++i)); do
  /usr/bin/time -f '%e %M' -o "$out/start.$i" "$build/velko" --skip-launcher --frames=1 \
    > /dev/null 2>&1 || true
  cat "$out/start.$i"
done > "$out/start.txt"
echo "wall seconds: median $(cut -d' ' -f1 "$out/start.txt" | median)," \
  "min $(cut -d' ' -f1 "$out/start.txt" | sort -g | head -1)," \
  "max $(cut -d' ' -f1 "$out/start.txt" | sort -g | tail -1);" \
  "peak RSS $(cut -d' ' -f2 "$out/start.txt" | median) kB"

echo "== peak RSS in play: versus against the CPU, $play_frames frames through GL"
# the mode menu's versus entry, the CPU as side 1, both characters and the stage (see the
# title run test), then SHOT every other frame: the talks go on and side 0 shoots
presses=(--press=100:z --press=260:down --press=270:down --press=280:right --press=290:z
  --press=330:left --press=340:z --press=350:down --press=360:z --press=400:up --press=410:z)
for ((f = 450; f < play_frames; f += 2)); do presses+=("--press=$f:z"); done
/usr/bin/time -v -o "$out/play.time" "$build/velko" --skip-launcher --input=scripted \
  "${presses[@]}" --frames="$play_frames" --play-hash \
  --shot=$((play_frames / 2)):"$out/play_half.png" > "$out/play.txt" 2> "$out/play.err" || true
echo "play steps of the game scene: $(grep -c '^play ' "$out/play.txt" || true)"
grep -E 'Maximum resident|Elapsed|User time|System time' "$out/play.time"
# the same versus without a window: the game's own memory, apart from the GL driver's
/usr/bin/time -v -o "$out/play_headless.time" "$build/velko" --headless "${presses[@]}" \
  --frames="$play_frames" > /dev/null 2>&1 || true
echo "headless (no GL driver): $(grep -E 'Maximum resident' "$out/play_headless.time" | xargs)"

echo "== clean build of code and data (ninja -j$jobs, fresh folder): $(machine)"
fresh="$out/clean-build"
start=$(date +%s.%N)
cmake -S "$root" -B "$fresh" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > "$out/configure.log"
configured=$(date +%s.%N)
/usr/bin/time -v -o "$out/build.time" ninja -C "$fresh" -j"$jobs" > "$out/build.log"
done_at=$(date +%s.%N)
awk -v a="$start" -v b="$configured" -v c="$done_at" \
  'BEGIN { printf "configure %.1f s, ninja %.1f s\n", b - a, c - b }'
grep -E 'Elapsed|User time|System time|Percent of CPU' "$out/build.time"
echo "after the build: $(machine)"
rm -rf "$fresh"
