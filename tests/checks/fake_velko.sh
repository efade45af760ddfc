#!/usr/bin/env bash
# A stand-in game for compare_builds_test.sh: it records and plays back a made-up game with the
# options compare-builds.sh gives the real one, printing "frame N DIGEST" and "play N DIGEST".
# A file "fault" next to it makes this build misbehave:
#   diverge F   frame F's digest differs
#   crash F     dies by a signal after frame F-1, its buffered lines lost with it
#   stop F      ends quietly (status 0) after frame F-1
#   astray      its playback steps through other play digests than the recording did
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
read -r fault at 2> /dev/null < "$here/fault" || fault=none
frames=0 record=0 replay=0 start=""
for a in "$@"; do
  case $a in
    --frames=*) frames=${a#*=} ;;
    --record-replay=*) record=1 ;;
    --replay=*) replay=1 ;;
    --start=*) start=${a#*=} ;;
  esac
done
# a versus holds 4,000 steps, a story 6,000; the game ends 20 frames after its last step
if ((record)); then
  steps=4000
  [[ $start == story:* ]] && steps=6000
  mkdir -p replay
  echo "$steps" > replay/01.rpy
  last=$((steps + 20))
  [[ $fault == astray ]] && fault=none  # the recording itself is sound
elif ((replay)); then
  read -r steps < replay/01.rpy || exit 2
  last=$frames
else
  exit 2
fi
awk -v steps="$steps" -v last="$last" -v fault="$fault" -v at="${at:-0}" -v back="$replay" '
  BEGIN {
    for (f = 0; f <= last; f++) {
      if (fault == "stop" && f == at) exit 0
      if (fault == "crash" && f == at) exit 139
      d = sprintf("%08x%08x", (f * 7919) % 65521, f)
      if (fault == "diverge" && f == at) d = "00000000deadbeef"
      print "frame", f, d
      s = f - 10
      if (s >= 1 && s <= steps) print "play", s, sprintf("%08x%08x", s, (fault == "astray") ? 1 : 0)
    }
  }' > lines.$$
status=$?
# a crash loses what was not yet written out: the last few hundred lines
if ((status == 139)); then
  head -n -300 lines.$$
  rm -f lines.$$
  kill -SEGV $$
fi
cat lines.$$
rm -f lines.$$
