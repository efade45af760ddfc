#!/usr/bin/env bash
# compare_builds_test.sh: the digest comparison of compare-builds.sh passes equal lists and fails
# a changed, a shorter and a longer one, naming the first divergent frame with both digests; and
# the whole run, over stand-in games (fake_velko.sh), fails a build that differs, crashes, stops
# early or is missing, and a reference whose playback is not the recorded game.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
digest() { printf '%016x' $(( ($1 + 1) * 2654435761 )); }
for f in $(seq 0 9); do echo "frame $f $(digest "$f")"; done > ref.txt
cp ref.txt same.txt
sed '5s/ [0-9a-f]*$/ 00000000deadbeef/' ref.txt > changed.txt
head -n 6 ref.txt > short.txt
{ cat ref.txt; echo "frame 10 $(digest 10)"; } > long.txt
: > empty.txt

fail() { echo "FAIL: $*"; echo "$out"; exit 1; }
# expect STATUS TEXT FILES...: the comparison of FILES with ref.txt (or of the files given)
expect() {
  local status="$1" text="$2"
  shift 2
  out="$(bash "$root/scripts/compare-builds.sh" --compare "$@" 2>&1)"
  local rc=$?
  [[ $rc -eq $status ]] || fail "exit status $rc, not $status, comparing $*"
  grep -qF -- "$text" <<<"$out" || fail "no \"$text\" comparing $*"
}

expect 0 "same.txt: 10 frames match" ref.txt same.txt
expect 1 "changed.txt: first divergent frame 4: reference $(digest 4), this build 00000000deadbeef" \
  ref.txt changed.txt
expect 1 "short.txt: first divergent frame 6: reference $(digest 6), this build ended after 6 frames" \
  ref.txt short.txt
expect 1 "long.txt: frame 10 is one the reference never reached" ref.txt long.txt
expect 1 "the reference has no frames" empty.txt same.txt
# one build that differs fails the run, the others still reported
expect 1 "same.txt: 10 frames match" ref.txt changed.txt same.txt
expect 2 "usage" ref.txt
# digests that awk would read as the same number: 0e.. is zero, and so is 0000..
printf 'frame 0 0e00000000000000\n' > zero-e.txt
printf 'frame 0 0e00000000000001\n' > zero-e1.txt
printf 'frame 0 0000000000000000\n' > zero.txt
expect 1 "first divergent frame 0: reference 0e00000000000000, this build 0e00000000000001" \
  zero-e.txt zero-e1.txt
expect 1 "first divergent frame 0: reference 0e00000000000000, this build 0000000000000000" \
  zero-e.txt zero.txt
printf 'frame 0 1234567890123456\n' > digits.txt
printf 'frame 0 1234567890123457\n' > digits1.txt
expect 1 "first divergent frame 0" digits.txt digits1.txt

# The whole run. build NAME [FAULT]: a build folder whose game is the stand-in.
build() {
  mkdir -p "$1"
  cp "$root/tests/checks/fake_velko.sh" "$1/velko"
  chmod +x "$1/velko"
  [[ $# -lt 2 ]] || echo "$2" > "$1/fault"
}
build ref
mkdir -p ref/data
: > ref/data/stg00.dat
build good
# run STATUS TEXT BUILD...: compare-builds.sh with ref as the reference
run() {
  local status="$1" text="$2"
  shift 2
  out="$(bash "$root/scripts/compare-builds.sh" ref "$@" 2>&1)"
  local rc=$?
  [[ $rc -eq $status ]] || fail "exit status $rc, not $status, for the builds $*"
  grep -qF -- "$text" <<<"$out" || fail "no \"$text\" for the builds $*"
}
run 0 "good story-0-0: 6621 frames match" good
build diverge "diverge 5000"
run 1 "diverge story-0-0: first divergent frame 5000: reference" good diverge
# a crash loses its last lines: the comparison names the first frame it never printed
build crash "crash 3000"
run 1 "crash versus-0-0-4-7: first divergent frame 2850: reference" crash
grep -qF "the playback of versus-0-0-4-7 failed" <<<"$out" || fail "the crash is not named"
build stop "stop 3000"
run 1 "stop story-0-0: first divergent frame 3000: reference" stop
run 2 "no game in missing" good missing
mkdir -p empty
run 2 "no game in $work/empty" good empty
build astray-ref astray
mkdir -p astray-ref/data
: > astray-ref/data/stg00.dat
out="$(bash "$root/scripts/compare-builds.sh" astray-ref good 2>&1)"
rc=$?
[[ $rc -eq 1 ]] || fail "exit status $rc, not 1, for a reference that plays another game"
grep -qF "does not play the recorded game again" <<<"$out" || fail "the astray replay is not named"
echo "compare-builds: every planted difference found"
