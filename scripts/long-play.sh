#!/usr/bin/env bash
# Long play (not part of CI): the computer against the computer for an hour of game time
# (216,000 frames at 60 a second), headless, match after match through the title's screens,
# with the game's memory (VmRSS, VmHWM of /proc/PID/status) sampled once a minute of game time.
#
#   long-play.sh [BUILD] [MINUTES]
#
# BUILD (default build) holds the game and its data pack; MINUTES defaults to 60. Prints one
# line a game minute, then the first, after-warm-up, last and largest figures. The exit status
# is 1 when the resident size after the warm-up (minute 5) grows by more than 2 MiB by the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
minutes="${2:-60}"
kWarmUpMinute=5
kAllowedGrowthKb=2048

[[ -x $build/velko && -f $build/data/stg00.dat ]] || {
  echo "long-play: $build needs the game and its data pack" >&2
  exit 2
}
frames=$((minutes * 3600))
work="$(mktemp -d)"
trap 'kill "$pid" 2> /dev/null || true; rm -rf "$work"' EXIT

# Between matches the title reads the keyboard: SHOT twice a second goes through the record
# dialog (keeping each match as replay 1 under a name of blanks) into the next versus set-up;
# DOWN now and then varies the characters, the stages and the answers.
keys=()
for ((f = 30; f < frames; f += 30)); do
  if ((f % 210 == 0)); then keys+=("--press=$f:down"); else keys+=("--press=$f:z"); fi
done

mkfifo "$work/frames"
cd "$work"
VELKO_DATA_DIR="$build/data" "$build/velko" --headless --seed=1 --cpu-player \
  --start=versus:0:1:1 --state-hash --play-hash --frames="$((frames + 60))" "${keys[@]}" \
  > "$work/frames" 2> "$work/stderr.txt" &
pid=$!

awk -v pid="$pid" -v total="$frames" -v warm="$kWarmUpMinute" -v allowed="$kAllowedGrowthKb" '
  function sample(minute, frame,    line, f, rss, hwm) {
    f = "/proc/" pid "/status"
    rss = hwm = -1
    while ((getline line < f) > 0) {
      if (line ~ /^VmRSS:/) { split(line, a); rss = a[2] }
      if (line ~ /^VmHWM:/) { split(line, a); hwm = a[2] }
    }
    close(f)
    if (rss < 0) return
    printf "%6d %8d %10d %10d %8d %7d\n", minute, frame, rss, hwm, steps, games
    if (first == "") first = rss
    if (minute == warm) warmed = rss
    last = rss; lastMinute = minute
    if (rss > largest) largest = rss
    if (hwm > peak) peak = hwm
  }
  BEGIN {
    printf "%6s %8s %10s %10s %8s %7s\n", "minute", "frame", "VmRSS kB", "VmHWM kB", "steps", "games"
  }
  # play steps so far, and the games begun (a game starts its steps again)
  $1 == "play" { steps++; if (games == 0 || $2 < lastStep) games++; lastStep = $2 }
  $1 == "frame" && $2 % 3600 == 0 && $2 <= total { sample($2 / 3600, $2) }
  END {
    if (last == "") { print "long-play: no samples"; exit 2 }
    printf "first %d kB, last (minute %d) %d kB, largest %d kB, VmHWM %d kB\n", first,
      lastMinute, last, largest, peak
    if (warmed != "" && last - warmed > allowed) {
      printf "long-play: resident size grew by %d kB after minute %d\n", last - warmed, warm
      exit 1
    }
    if (warmed != "") printf "minute %d %d kB; after it %+d kB\n", warm, warmed, last - warmed
  }' < "$work/frames" || status=$?
wait "$pid" || { tail -20 "$work/stderr.txt" >&2; echo "long-play: the game failed" >&2; exit 2; }
exit "${status:-0}"
