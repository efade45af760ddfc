#!/usr/bin/env bash
# The player's real path once, on a virtual X server with a window manager: the launcher's
# buttons clicked, the window opened, the opening watched and skipped, Alt+Enter, F12, the window
# closed. Input goes through XTest (xdotool); pictures land in <build>/test_artefacts/smoke/.
#   x11_smoke.sh <build folder>
# Exit 77 (skipped) when a tool is missing; every wait is bounded.
set -Eeuo pipefail
build="$(cd "$1" && pwd)"
art="$build/test_artefacts/smoke"
for tool in Xvfb openbox xdotool xprop xwininfo xwd convert identify; do
  if ! command -v "$tool" > /dev/null; then
    echo "skipped: $tool is missing (scripts/setup.sh installs it)"
    exit 77
  fi
done
rm -rf "$art"
mkdir -p "$art"
work="$(mktemp -d)"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  trap - ERR
  echo "FAIL: $*" >&2
  xwd -silent -root | convert xwd:- "$art/at_failure.png" 2> /dev/null || true
  xwininfo -root -tree 2> /dev/null | grep '"' | grep -v 'has no name' || true
  for w in $(xwininfo -root -tree 2> /dev/null | awk '/"Velko|"Game Error/ {print $1}' || true); do
    xwininfo -id "$w" 2> /dev/null | grep -E 'Map State|xwininfo' || true
  done
  [[ -n ${gamePid:-} ]] && ps -o pid,stat,wchan:20,args --ppid "$gamePid" -p "$gamePid" || true
  for f in "$work"/openbox.log "$work"/game*/log.txt "$work"/game*/stderr.txt; do
    [[ -f $f ]] && { echo "--- $f"; tail -n 20 "$f"; }
  done
  exit 1
}

trap 'fail "line $LINENO: $BASH_COMMAND"' ERR

# Polls a command until it succeeds: until_true <seconds> <what> <command...>
until_true() {
  local seconds=$1 what=$2
  shift 2
  local end=$((SECONDS + seconds))
  until "$@" > /dev/null 2>&1; do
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
    if [[ -n $found ]] || ((SECONDS >= end)); then
      echo "$found"
      return 0
    fi
    sleep 0.1
  done
}

# The error box, once shown: SDL draws it from a child process under its title, which only
# _NET_WM_NAME carries.
error_box() {
  local w
  for w in $(xdotool search --name 'Game Error' 2> /dev/null || true); do
    echo "$w"
    return 0
  done
  xwininfo -root -tree 2> /dev/null | awk '/"Game Error"/ && !found {print $1; found = 1}'
}

shot() { xwd -silent -id "$1" | convert xwd:- "$art/$2.png"; }
shotScreen() { xwd -silent -root | convert xwd:- "$art/$1.png"; }

size() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }

# --- the X server and a window manager (full screen and Alt+F4 are the manager's part)
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
until_true 10 "the X server" test -s "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"
openbox --sm-disable > "$work/openbox.log" 2>&1 &
pids+=($!)
until_true 10 "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window'
# The manager names itself before it has taken over the screen: a window mapped in between was
# seen to stay hidden, so give it a moment.
sleep 1

# --- the game in its own folder, windowed, over the build's data pack
game=""
start_game() {
  game="$work/$1"
  mkdir -p "$game"
  printf '[Graphic]\nScreenMode=0\n' > "$game/config.ini"
  (cd "$game" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy VELKO_DATA_DIR="$build" \
    exec "$build/velko" > stdout.txt 2> stderr.txt) &
  gamePid=$!
  pids+=("$gamePid")
}

# Waits at most <seconds> for the game to end; its exit status goes to $rc.
game_exit() {
  local end=$((SECONDS + $1))
  while kill -0 "$gamePid" 2> /dev/null; do
    ((SECONDS < end)) || fail "the game did not end"
    sleep 0.1
  done
  rc=0
  wait "$gamePid" || rc=$?
}

launcherName='^Velko\.Kobal4 v[0-9.]+$'
mainName='^Velko\.Kobal4'

# The launcher: returns its window once it shows.
launcher() {
  local w
  w="$(window 15 "$launcherName")"
  [[ -n $w ]] || fail "no launcher window"
  echo "$w"
}

# The main window, once the launcher has gone.
main_window() {
  until_true 10 "the launcher to close" sh -c "! xdotool search --onlyvisible --name '$launcherName'"
  local w
  w="$(window 15 "$mainName")"
  [[ -n $w ]] || fail "no main window"
  echo "$w"
}

# Centre of a launcher button in window pixels (dialog units 7,7,128,22 and so on).
click_in() {
  xdotool mousemove --sync --window "$1" "$2" "$3"
  xdotool click 1
}
startButton=(107 29)
manualButton=(56 68)

# --- run 1: the mouse path. Manual button (the dialog stays), start, the opening, Alt+Enter
# there and back, F12, Alt+F4.
start_game game1
w="$(launcher)"
shot "$w" 01_launcher
click_in "$w" "${manualButton[@]}"
sleep 0.5
[[ -n "$(window 2 "$launcherName")" ]] || fail "the manual button closed the launcher"
click_in "$w" "${startButton[@]}"
m="$(main_window)"
[[ "$(size "$m")" == 640x480 ]] || fail "main window is $(size "$m"), not 640x480"
sleep 1.5  # the logo is up from update 32 to 121
shot "$m" 02_opening_logo
xdotool windowactivate --sync "$m"
xdotool key alt+Return
until_true 5 "full screen" sh -c "xprop -id $m _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN"
until_true 5 "the full-screen size" sh -c "xdotool getwindowgeometry $m | grep -q 1024x768"
shotScreen 03_full_screen
xdotool key alt+Return
until_true 5 "windowed again" sh -c "! xprop -id $m _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN"
until_true 5 "the windowed size" sh -c "xdotool getwindowgeometry $m | grep -q 640x480"
xdotool key F12
until_true 5 "the F12 screenshot" sh -c "ls '$game'/Velko_*.png"
sleep 0.3  # written whole before it is looked at
shotFile="$(ls "$game"/Velko_*.png | head -n 1)"
[[ "$(basename "$shotFile")" =~ ^Velko_[0-9]{12}\.png$ ]] || fail "screenshot named $shotFile"
[[ "$(identify -format '%wx%h' "$shotFile")" == 640x480 ]] || fail "screenshot not 640x480"
cp "$shotFile" "$art/04_f12_in_game.png"
xdotool key alt+F4
game_exit 15
[[ $rc == 0 ]] || fail "closing the window gave exit code $rc"
[[ "$(stat -c %s "$game/Velko.dat" 2> /dev/null)" == 8998 ]] || fail "no save file written at close"

# --- run 2: the keyboard path. Return on the default button, SHOT (Z) skips the opening, then
# whatever follows it.
start_game game2
w="$(launcher)"
xdotool mousemove --sync --window "$w" 5 5
xdotool key Return
m="$(main_window)"
sleep 1
xdotool windowactivate --sync "$m"
xdotool keydown z
sleep 0.3
xdotool keyup z
# the opening asks for the title 61 updates after the skip
# The opening asks for the title 61 updates after the skip. Until the title is built that ends
# the game through the error path: the error box when the system can show one (SDL tries zenity,
# then its own X11 box), the message on stderr in any case, then the orderly end.
title=""
end=$((SECONDS + 10))
while ((SECONDS < end)) && kill -0 "$gamePid" 2> /dev/null; do
  box="$(error_box)"
  if [[ -n $box ]]; then
    sleep 0.3
    shot "$box" 05_error_box
    xdotool windowactivate --sync "$box" 2> /dev/null || true
    xdotool key Return
    break
  fi
  if grep -q 'Game Error' "$game/stderr.txt"; then sleep 0.1; continue; fi
  # extend here once the title shows: its window name or first picture marks it
  sleep 0.1
done
if grep -q 'Game Error' "$game/stderr.txt"; then
  game_exit 15
  [[ $rc == 0 ]] || fail "the error path gave exit code $rc"
  grep -q '^シーン1（タイトル）はまだ作られていません。$' "$game/log.txt" ||
    fail "log lacks the missing-title line: $(tail -n 1 "$game/log.txt")"
  [[ "$(stat -c %s "$game/Velko.dat" 2> /dev/null)" == 8998 ]] || fail "no save file after the error"
  [[ -f $art/05_error_box.png ]] || echo "note: no error box was shown (no message system)"
else
  # The title is there: move its menu, keep its picture, close the window.
  kill -0 "$gamePid" 2> /dev/null || fail "the game ended after the opening without an error"
  title=yes
  shot "$m" 05_title
  xdotool key Down
  sleep 0.3
  shot "$m" 06_title_menu_moved
  xdotool key alt+F4
  game_exit 15
  [[ $rc == 0 ]] || fail "closing the title gave exit code $rc"
fi
echo "smoke: passed; pictures in $art"
