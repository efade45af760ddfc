#!/usr/bin/env bash
# compare_builds_test.sh: the digest comparison of compare-builds.sh passes equal lists and fails
# a changed, a shorter and a longer one, naming the first divergent frame with both digests.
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
echo "compare-builds: every planted difference found"
