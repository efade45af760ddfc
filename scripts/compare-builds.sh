#!/usr/bin/env bash
# Determinism across builds: every build plays the same recorded games back and must print the
# same state digest for every frame as the reference build.
#
#   compare-builds.sh REFERENCE_BUILD BUILD...
#       Records, with the reference build's game (headless, fixed seed, the computer on both
#       sides), versus matches until they hold at least 10,000 frames of play (a match is one
#       round, and no round lasts that long), and one story game, every stage of it in one
#       replay; then each build (the reference too) plays every recording back with
#       --state-hash, and each build's digests are compared with the reference's. Every build reads the
#       reference build's data pack. Work files go to $VELKO_XBUILD_WORK (default: a temporary
#       folder, removed afterwards).
#   compare-builds.sh --compare REFERENCE_HASHES HASHES...
#       Only the comparison of digest lists as --state-hash prints them.
#
# A difference names the first frame that differs (or is missing) and both digests; the exit
# status is then 1, as it is when a build's playback fails (its frames are still compared).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# compare_hashes REFERENCE CANDIDATE LABEL: "frame N DIGEST" lines, frame by frame. Digests are
# compared as text: awk would take "0e12..." or sixteen decimal digits for numbers.
compare_hashes() {
  awk -v label="$3" '
    FILENAME == ARGV[1] { want[FNR] = $3 ""; frame[FNR] = $2 ""; n = FNR; next }
    {
      if (n == 0) { printf "%s: the reference has no frames\n", label; bad = 1; exit }
      if (FNR > n) { printf "%s: frame %s is one the reference never reached (%s)\n", label, $2, $3; bad = 1; exit }
      if ($2 "" != frame[FNR] || $3 "" != want[FNR]) {
        printf "%s: first divergent frame %s: reference %s, this build %s\n", label, frame[FNR], want[FNR], $3
        bad = 1; exit
      }
      seen = FNR
    }
    END {
      if (bad) exit 1
      if (n == 0) { printf "%s: the reference has no frames\n", label; exit 1 }
      if (seen < n) {
        printf "%s: first divergent frame %s: reference %s, this build ended after %d frames\n", label, frame[seen + 1], want[seen + 1], seen
        exit 1
      }
      printf "%s: %d frames match\n", label, n
    }' "$1" "$2"
}

if [[ ${1:-} == --compare ]]; then
  shift
  [[ $# -ge 2 ]] || { echo "usage: $0 --compare REFERENCE_HASHES HASHES..." >&2; exit 2; }
  ref="$1"
  shift
  status=0
  for f in "$@"; do compare_hashes "$ref" "$f" "$f" || status=1; done
  exit $status
fi

[[ $# -ge 2 ]] || { echo "usage: $0 REFERENCE_BUILD BUILD..." >&2; exit 2; }
# a folder that is not there stays as given, for the check below to name
abs() { (cd "$1" 2> /dev/null && pwd) || echo "$1"; }
reference="$(abs "$1")"
shift
builds=("$reference")
for b in "$@"; do builds+=("$(abs "$b")"); done
for b in "${builds[@]}"; do
  [[ -x $b/velko ]] || { echo "compare-builds: no game in $b (build its velko target)" >&2; exit 2; }
done
[[ -f $reference/data/stg00.dat ]] || { echo "compare-builds: $reference has no data pack" >&2; exit 2; }

export VELKO_DATA_DIR="$reference/data"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"

if [[ -n ${VELKO_XBUILD_WORK:-} ]]; then
  work="$VELKO_XBUILD_WORK"
  rm -rf "$work"
  mkdir -p "$work"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi

# Versus set-ups (characters A:B, stage, lives), taken in turn until the rounds hold 10,000
# frames of play; stage 3's thorns run on floating point and hit the players. Then one story
# game (character, difficulty): the computer clears all five stages, stage 3 among them.
versus_setups=(0:0:4:7 2:0:3:7 0:0:2:7 1:1:4:7 0:1:1:7 1:0:4:7 4:1:4:7 0:5:5:7)
story_setup=0:0
kVersusFrames=10000

# record NAME START: one game kept as replay 1 of work/rec/NAME; sets steps (its play steps)
# and frames (the run's frames until the game ended).
# The menus outside the play read the keyboard: SHOT once a second takes a stage clear's
# tally away, and in a playback it takes the replay menu on to the next stage (the computer's
# buttons, or the record's, are all the play sees).
kRecordFrames=40000
kMenuFrames=120
shots=()
for ((f = 60; f < kRecordFrames; f += 60)); do shots+=("--press=$f:z"); done
record() {
  local dir="$work/rec/$1"
  mkdir -p "$dir"
  (cd "$dir" && "$reference/velko" --headless --seed=1 --cpu-player --start="$2" \
     --record-replay=1 --frames=$kRecordFrames --state-hash --play-hash "${shots[@]}" \
     > out.txt 2> err.txt) || {
    cat "$dir/err.txt" >&2
    echo "compare-builds: recording $1 ($2) failed" >&2
    exit 2
  }
  steps="$(grep '^play ' "$dir/out.txt" | tail -1 | cut -d' ' -f2)" || true
  frames="$(grep '^frame ' "$dir/out.txt" | tail -1 | cut -d' ' -f2)" || true
  if [[ -z $steps || -z $frames ]]; then
    echo "compare-builds: recording $1 ($2) played nothing" >&2
    exit 2
  fi
}

recordings=()
declare -A frames_of
total=0
for setup in "${versus_setups[@]}"; do
  name="versus-${setup//:/-}"
  record "$name" "versus:$setup"
  echo "recorded $name: $steps frames of play"
  recordings+=("$name")
  # the replay's frames: the game's, then the replay's menu for a while
  frames_of[$name]=$((frames + kMenuFrames))
  total=$((total + steps))
  ((total >= kVersusFrames)) && break
done
if ((total < kVersusFrames)); then
  echo "compare-builds: the versus set-ups hold only $total frames of play" >&2
  exit 2
fi
name="story-${story_setup//:/-}"
record "$name" "story:$story_setup"
echo "recorded $name: $steps frames of play"
recordings+=("$name")
# each stage's replay menu takes a few frames more than the live tally did
frames_of[$name]=$((frames + 5 * kMenuFrames))

# play BUILD_INDEX: every recording played back by one build, --state-hash into work/play/I/.
# A playback that fails keeps the frames it printed, so that the comparison names where it
# stopped.
play() {
  local velko="${builds[$1]}/velko" out="$work/play/$1" failed=0
  for r in "${recordings[@]}"; do
    mkdir -p "$out/$r"
    cp -r "$work/rec/$r/replay" "$out/$r/"
    if ! (cd "$out/$r" && "$velko" --headless --replay=1 --state-hash --play-hash \
            --frames="${frames_of[$r]}" "${shots[@]}" > out.txt 2> err.txt); then
      echo "${builds[$1]}: the playback of $r failed:" >&2
      tail -20 "$out/$r/err.txt" >&2
      failed=1
    fi
    grep '^frame ' "$out/$r/out.txt" > "$out/$r/hashes.txt" || true
  done
  return $failed
}

# The reference's playback must step through the recorded game's own play digests: a replay
# that went astray would be compared to no purpose.
check_playback() {
  local r="$1" live="$work/rec/$1/out.txt" back="$work/play/0/$1/out.txt"
  local n
  n="$(grep -c '^play ' "$live")" || true
  if ((n == 0)) || ! cmp -s <(grep '^play ' "$live") <(grep '^play ' "$back" | head -n "$n"); then
    echo "compare-builds: the replay of $r does not play the recorded game again" >&2
    return 1
  fi
}

start=$SECONDS
pids=()
for i in "${!builds[@]}"; do
  play "$i" &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    status=1
    # nothing to compare the others with
    ((i == 0)) && exit 1
  fi
done
echo "played ${#recordings[@]} recordings in ${#builds[@]} builds in $((SECONDS - start)) s"
for r in "${recordings[@]}"; do check_playback "$r" || exit 1; done

for i in "${!builds[@]}"; do
  ((i == 0)) && continue
  for r in "${recordings[@]}"; do
    compare_hashes "$work/play/0/$r/hashes.txt" "$work/play/$i/$r/hashes.txt" \
      "$(basename "${builds[$i]}") $r" || status=1
  done
done
if ((status != 0)); then
  echo "compare-builds: the builds do not play alike (reference $(basename "$reference"))" >&2
fi
exit $status
