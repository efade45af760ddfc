#!/usr/bin/env bash
# The player's real path once, on a virtual X server with a window manager: the launcher's start
# button clicked, the window opened, the opening skipped, the title's menu moved, Alt+Enter to
# full screen and back, F12 in both, the title's exit. Input goes through XTest (xdotool); a picture of
# every step lands in <build>/test_artefacts/smoke/.
#   x11_smoke.sh <build folder>
# Exit 77 (skipped) when a tool is missing; every wait is bounded, and one ends at once when the
# game has ended before its time.
set -Eeuo pipefail
build="$(cd "$1" && pwd)"
art="$build/test_artefacts/smoke"
for tool in Xvfb openbox xdotool xprop xwininfo xwd convert compare identify; do
  if ! command -v "$tool" > /dev/null; then
    echo "skipped: $tool is missing (scripts/setup.sh installs it)"
    exit 77
  fi
done
rm -rf "$art"
mkdir -p "$art"
work="$(mktemp -d)"
# What runs here: each pid is cleared once it has been waited for, so that a number the system
# has handed on is never signalled.
gamePid=""
wmPid=""
xvfbPid=""
cleanup() {
  local p end
  for p in $gamePid $wmPid $xvfbPid; do kill "$p" 2> /dev/null || true; done
  # A game that hangs takes SDL's SIGTERM as a quit event it never reads: a few seconds, then
  # SIGKILL, rather than a wait that outlasts ctest's limit.
  end=$((SECONDS + 5))
  for p in $gamePid $wmPid $xvfbPid; do
    while kill -0 "$p" 2> /dev/null && ((SECONDS < end)); do sleep 0.1; done
    if kill -0 "$p" 2> /dev/null; then kill -KILL "$p" 2> /dev/null || true; fi
  done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# How the game ended, once it has ("status 0", "signal 6"); its pid is then cleared.
gameEnd=""
note_game_end() {
  if [[ -z $gamePid ]] || kill -0 "$gamePid" 2> /dev/null; then return 0; fi
  local rc=0
  wait "$gamePid" 2> /dev/null || rc=$?
  gamePid=""
  if ((rc > 128)); then gameEnd="signal $((rc - 128))"; else gameEnd="status $rc"; fi
}

fail() {
  trap - ERR
  echo "FAIL: $*" >&2
  local known=$gameEnd
  note_game_end
  [[ $gameEnd == "$known" ]] || echo "FAIL: the game had ended, $gameEnd" >&2
  xwd -silent -root | convert xwd:- "$art/at_failure.png" 2> /dev/null || true
  xwininfo -root -tree 2> /dev/null | grep '"' | grep -v 'has no name' || true
  [[ -n ${gamePid:-} ]] && ps -o pid,stat,wchan:20,args --ppid "$gamePid" -p "$gamePid" || true
  for f in "$work"/xvfb.log "$work"/openbox.log "$work"/game/stderr.txt "$work"/game/log.txt; do
    [[ -f $f ]] && { echo "--- $f"; tail -n 20 "$f"; }
  done
  exit 1
}

trap 'fail "line $LINENO: $BASH_COMMAND"' ERR

# Every wait below ends at once when the game has ended before its time.
game_running() {
  note_game_end
  [[ -z $gameEnd ]] || fail "the game ended early, $gameEnd"
}

# Polls a command until it succeeds: until_true <seconds> <what> <command...>
until_true() {
  local seconds=$1 what=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@" > /dev/null 2>&1; do
    game_running
    ((SECONDS < end)) || fail "timed out waiting for $what"
    sleep 0.1
  done
}

# The id of the first visible window whose name matches, polled (a window that vanishes during
# a search makes xdotool fail, so each miss is simply tried again): window <seconds> <regex>
window() {
  local end=$((SECONDS + $1)) found
  while :; do
    found="$(xdotool search --onlyvisible --name "$2" 2> /dev/null | head -n 1 || true)"
    # (run in a subshell: a game that has ended is left for the caller's failure to report)
    if [[ -n $found ]] || ((SECONDS >= end)) || ! kill -0 "$gamePid" 2> /dev/null; then
      echo "$found"
      return 0
    fi
    sleep 0.1
  done
}

# Pictures: of one window (its client area) or of the whole screen, as PNG.
shot() { xwd -silent -id "$1" | convert xwd:- "$2"; }
shotScreen() { xwd -silent -root | convert xwd:- "$1"; }
keep() { cp "$1" "$art/$2.png"; }
size() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }

# Mean brightness, 0..1000, of a part of a picture: bright <png> <WxH+X+Y>
bright() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:int(mean*1000)]' info:; }
# How far two pictures of one size differ, 0..1000 (root mean square): differ <png> <png>
differ() {
  local out
  # compare's status says only whether the two differ at all
  out="$(compare -metric RMSE "$1" "$2" null: 2>&1 || true)"
  [[ $out =~ \(([0-9.e+-]+)\) ]] || {
    echo 1000
    return 0
  }
  awk -v d="${BASH_REMATCH[1]}" 'BEGIN {printf "%d", d * 1000}'
}

# Polls pictures until a test on them passes: until_picture <seconds> <what> <take> <test>; the
# picture is $work/now.png for both commands and is kept as the last one seen.
until_picture() {
  local seconds=$1 what=$2 take=$3 test=$4
  local end=$((SECONDS + seconds))
  while :; do
    game_running
    $take "$work/now.png"
    if $test "$work/now.png"; then return 0; fi
    ((SECONDS < end)) || {
      cp "$work/now.png" "$art/last_$what.png" 2> /dev/null || true
      fail "timed out waiting for $what (last picture kept as last_$what.png)"
    }
    sleep 0.05
  done
}

# xdotool's --sync waits without an end of its own.
activate() { timeout 10 xdotool windowactivate --sync "$1"; }

# Presses a key for a few frames: the game reads the keyboard's state once a frame.
press() {
  xdotool keydown "$1"
  sleep 0.15
  xdotool keyup "$1"
}

# --- the X server and a window manager (full screen is the manager's part). A screen wider than
# 4:3 so that full screen shows the picture scaled with bars on both sides.
screenW=1280
screenH=800
# Other X servers may come and go beside this one (tests of other build folders); a display
# number of its own, away from the low ones that servers choosing for themselves take, keeps
# every client here on this server. A number in use makes Xvfb end at once: try another.
xvfbPid=""
for try in 1 2 3 4 5 6 7 8; do
  : > "$work/display"
  exec 3> "$work/display"
  # -noreset: the server would otherwise start over whenever its last client left
  Xvfb ":$((100 + RANDOM % 900))" -displayfd 3 -screen 0 "${screenW}x${screenH}x24" \
    -nolisten tcp -noreset > "$work/xvfb.log" 2>&1 &
  xvfbPid=$!
  exec 3>&-
  end=$((SECONDS + 10))
  while [[ ! -s $work/display ]] && kill -0 "$xvfbPid" 2> /dev/null && ((SECONDS < end)); do
    sleep 0.05
  done
  [[ -s $work/display ]] && break
  kill "$xvfbPid" 2> /dev/null || true
  wait "$xvfbPid" 2> /dev/null || true
  xvfbPid=""
done
[[ -n $xvfbPid ]] || fail "no X server would start"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
[[ "$(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')" == \
  "${screenW}x${screenH}" ]] || fail "the X server on $DISPLAY is not the one started here"
# The manager's check window, which it names; xprop's "no such atom on any window" is no
# manager. A manager that could not connect is started again.
wm_named() {
  local id
  id="$(xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | sed -n 's/.*window id # //p')"
  [[ -n $id ]] && xprop -id "$id" _NET_WM_NAME 2> /dev/null | grep -q '"Openbox"'
}
for try in 1 2 3; do
  openbox --sm-disable > "$work/openbox.log" 2>&1 &
  wmPid=$!
  end=$((SECONDS + 10))
  until wm_named || ! kill -0 "$wmPid" 2> /dev/null || ((SECONDS >= end)); do sleep 0.1; done
  wm_named && break
  echo "note: the window manager did not come up: $(tail -n 1 "$work/openbox.log")"
  kill "$wmPid" 2> /dev/null || true
  wait "$wmPid" 2> /dev/null || true
  wmPid=""
  ((try < 3)) || fail "no window manager would start"
done
# The manager names itself before it has taken over the screen: a window mapped in between was
# seen to stay hidden, so give it a moment.
sleep 1

# --- the game in its own folder, windowed, over the build's data pack
game="$work/game"
mkdir -p "$game"
printf '[Graphic]\nScreenMode=0\n' > "$game/config.ini"
cp "$game/config.ini" "$work/config.ini"
# a zone east of UTC, so that a screenshot stamped with UTC shows
gameTz=JST-9
(cd "$game" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VELKO_DATA_DIR="$build" TZ=$gameTz \
  exec "$build/velko" > stdout.txt 2> stderr.txt) &
gamePid=$!

launcherName='^Velko\.Kobal4 v[0-9.]+$'
mainName='^Velko\.Kobal4'

# 1. The launcher; its start button (dialog units 7,7,128,22: the centre in window pixels).
w="$(window 15 "$launcherName")"
[[ -n $w ]] || fail "no launcher window"
# drawn once it is mapped: light grey with its buttons
launcher_shot() { shot "$w" "$1"; }
painted() { (($(bright "$1" 100x20+10+10) > 500)); }
until_picture 10 the_launcher launcher_shot painted
keep "$work/now.png" 01_launcher
timeout 10 xdotool mousemove --sync --window "$w" 107 29
xdotool click 1

# 2. The main window, 640x480, with the opening in it.
until_true 10 "the launcher to close" sh -c "! xdotool search --onlyvisible --name '$launcherName'"
m="$(window 15 "$mainName")"
[[ -n $m ]] || fail "no main window"
[[ "$(size "$m")" == 640x480 ]] || fail "main window is $(size "$m"), not 640x480"
activate "$m"
window_shot() { shot "$m" "$1"; }
# the opening's logo: something bright in the middle of a black picture
opening_logo() { (($(bright "$1" 300x80+170+200) > 60)) && (($(bright "$1" 640x100+0+0) < 5)); }
until_picture 10 opening_logo window_shot opening_logo
keep "$work/now.png" 02_opening_logo

# 3. SHOT skips the opening; the title's mode menu fades in with its cursor on the first entry.
# Where the cursor stands beside entry <n> (the entries step right as they go down).
row() { echo "38x28+$((8 + 5 * $1))+$((114 + 38 * $1))"; }
storyRow="$(row 0)"
practiceRow="$(row 1)"
cursor_on() {
  local on=$1 off=$2
  (($(bright "$3" "$on") > 120)) && (($(bright "$3" "$off") < 70))
}
title() {
  cursor_on "$storyRow" "$practiceRow" "$1" && (($(bright "$1" 216x72+8+12) > 100)) &&
    (($(bright "$1" 260x24+4+452) > 40))
}
press z
until_picture 10 title window_shot title
keep "$work/now.png" 03_title

# 4. DOWN moves the cursor to the second entry. The menu takes keys once it has faded in, so a
# press it did not take is pressed again.
moved() { cursor_on "$practiceRow" "$storyRow" "$1"; }
for try in 1 2 3; do
  game_running
  press Down
  end=$((SECONDS + 2))
  while window_shot "$work/now.png" && ! moved "$work/now.png" && ((SECONDS < end)); do
    sleep 0.05
  done
  moved "$work/now.png" && break
  ((try < 3)) || fail "the cursor did not move (last picture kept as 04_title_menu_moved.png)"
done
# the cursor glides to its place: wait for a picture like the one before
cp "$work/now.png" "$work/before.png"
still() {
  local d
  d="$(differ "$1" "$work/before.png")"
  cp "$1" "$work/before.png"
  ((d < 20))
}
until_picture 10 the_cursor_to_settle window_shot still
keep "$work/now.png" 04_title_menu_moved
cp "$work/now.png" "$work/windowed.png"

# 5. Alt+Enter: full screen covers the screen, and the picture fills it scaled with its shape
# kept, the bars beside it black. What is shown is compared, shrunk back to 640x480, with the
# windowed picture (only the twinkling stars and the butterflies differ).
pictureH=$screenH
pictureW=$((640 * screenH / 480))
barW=$(((screenW - pictureW) / 2))
full_picture() {
  convert "$1" -crop "${pictureW}x${pictureH}+${barW}+0" +repage -resize '640x480!' \
    "$work/shrunk.png"
  (($(differ "$work/shrunk.png" "$work/windowed.png") < 60)) &&
    (($(bright "$1" "$((barW - 1))x${screenH}+0+0") < 2)) &&
    (($(bright "$1" "$((barW - 1))x${screenH}+$((screenW - barW + 1))+0") < 2))
}
press_alt_return() {
  activate "$m"
  xdotool key alt+Return
}
press_alt_return
until_true 10 "full screen" sh -c "xprop -id $m _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN"
until_true 10 "the full-screen size" sh -c "xdotool getwindowgeometry $m | grep -q ${screenW}x${screenH}"
until_picture 10 the_full_screen_picture shotScreen full_picture
keep "$work/now.png" 05_full_screen

# F12 writes the back buffer, 640x480 whatever the window's size, as Velko_<yymmddhhmmss>.png
# in the working folder, stamped with the local time; taken away once checked, so that the next
# shot is the only one there (a second within the same second would be named _2):
#   f12_shot <picture name>
same_as_windowed() { (($(differ "$1" "$work/windowed.png") < 60)); }
whole_title_shot() {
  [[ "$(identify -format '%wx%h' "$1" 2> /dev/null)" == 640x480 ]] && same_as_windowed "$1"
}
f12_shot() {
  local before after file
  before="$(TZ=$gameTz date +%y%m%d%H%M%S)"
  xdotool key F12
  until_true 10 "the F12 screenshot" sh -c "ls '$game'/Velko_*.png"
  after="$(TZ=$gameTz date +%y%m%d%H%M%S)"
  file="$(ls "$game"/Velko_*.png | head -n 1)"
  [[ "$(basename "$file")" =~ ^Velko_([0-9]{12})\.png$ ]] || fail "screenshot named $file"
  [[ ! ${BASH_REMATCH[1]} < $before && ! ${BASH_REMATCH[1]} > $after ]] ||
    fail "screenshot $file not stamped with the local time, $before to $after"
  # polled: it may be seen before it is written whole
  until_true 10 "the screenshot $1 to be the title's picture at 640x480" whole_title_shot "$file"
  keep "$file" "$1"
  rm "$file"
}
f12_shot 05_full_screen_f12

# 6. Alt+Enter again: the window is back at 640x480 with the picture one to one.
press_alt_return
until_true 10 "windowed again" sh -c "! xprop -id $m _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN"
until_true 10 "the windowed size" sh -c "xdotool getwindowgeometry $m | grep -q 640x480"
until_picture 10 the_windowed_picture window_shot same_as_windowed
keep "$work/now.png" 06_windowed_again

# 7. F12 in the window as well.
f12_shot 07_f12_screenshot

# 8. The title's exit: BOMB puts the cursor on it, SHOT takes it; the game ends at once, with
# status 0 and its save written.
on_exit() { cursor_on "$(row 6)" "$practiceRow" "$1"; }
activate "$m"
press x
until_picture 10 the_cursor_on_exit window_shot on_exit
keep "$work/now.png" 08_title_exit
press z
end=$((SECONDS + 10))
while kill -0 "$gamePid" 2> /dev/null; do
  ((SECONDS < end)) || fail "the game did not end"
  sleep 0.1
done
note_game_end
[[ $gameEnd == "status 0" ]] || fail "the title's exit: $gameEnd, not status 0"
[[ "$(stat -c %s "$game/Velko.dat" 2> /dev/null)" == 8998 ]] || fail "no save file written at exit"
# the switches to full screen and back are not settings: config.ini is only read
cmp -s "$game/config.ini" "$work/config.ini" || fail "config.ini changed"
echo "smoke: passed; pictures in $art"
