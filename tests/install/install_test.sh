#!/usr/bin/env bash
# `cmake --install` into a fresh prefix, then the installed game started headless with its own
# home: it must read its pack under the prefix and keep config.ini, the save, the log, the
# running record, the replays and the screenshots in the user's data folder, writing nothing
# beside the binary, in the prefix or in the working folder. The build folder's game, for
# contrast, still keeps its files in the working folder and leaves the user's data folder alone.
#   install_test.sh <build folder> <cmake>
set -Eeuo pipefail
build="$(cd "$1" && pwd)"
cmake="$2"
tmp="$(mktemp -d)"
trap '[[ -n ${KEEP:-} ]] || rm -rf "$tmp"' EXIT

fail() {
  echo "FAIL: $*" >&2
  for f in "$tmp"/*.stderr; do
    [[ -f $f ]] && { echo "--- $f"; tail -n 20 "$f"; }
  done
  exit 1
}
trap 'fail "line $LINENO: $BASH_COMMAND"' ERR

# Runs a game binary headless in folder with only the given home variables (no data folder of
# the developer's, no display); it must end with status ${status:-0}:
#   run <name> <folder> <binary> <env...> -- <args...>
run() {
  local name=$1 folder=$2 binary=$3
  shift 3
  local env=()
  while [[ $1 != -- ]]; do
    env+=("$1")
    shift
  done
  shift
  local got=0
  (cd "$folder" && env -u VELKO_DATA_DIR -u XDG_DATA_HOME -u HOME -u DISPLAY -u WAYLAND_DISPLAY \
    -u SDL_VIDEODRIVER "${env[@]}" timeout -k 5 120 "$binary" --headless "$@" \
    > "$tmp/$name.stdout" 2> "$tmp/$name.stderr") || got=$?
  [[ $got == "${status:-0}" ]] || fail "$name: exit status $got"
}

# A practice game on stage 1, left through the pause menu and kept as replay 1, then the ranking
# and the sound room (the title's own session: tests/data/velko_title_run_test.cpp), where F1
# (scan code 59) exports the first track; a screenshot on the way.
session=(--press=100:z --press=260:down --press=270:z --press=310:z --press=350:z --press=390:z)
for ((f = 450; f < 480; ++f)); do session+=("--press=$f:left+z"); done
for ((f = 500; f < 540; f += 2)); do session+=("--press=$f:up+z"); done
session+=(--press=700:esc --press=725:up --press=727:z --press=810:z --press=850:z --press=880:up
  --press=885:z --press=940:down --press=950:down --press=960:down --press=970:down --press=980:z
  --press=1040:x --press=1090:down --press=1100:z --press=1300:59 --screenshot-at-frame=600
  --frames=1340)

# --- the layout under the prefix; its name and the user's folders hold a space and kana
prefix="$tmp/the prefix/ヴェルコ"
"$cmake" --install "$build" --prefix "$prefix" > "$tmp/install.log"
[[ -x $prefix/bin/velko ]] || fail "no bin/velko"
cmp -s "$build/data/stg00.dat" "$prefix/share/velko/stg00.dat" || fail "share/velko/stg00.dat"
grep -q '<html' "$prefix/share/velko/マニュアル/index.html" || fail "no manual"
icon="$prefix/share/icons/hicolor/64x64/apps/velko.png"
# a PNG whose header says 64 x 64
[[ $(od -An -tx1 -j12 -N12 "$icon" | tr -d ' \n') == 494844520000004000000040 ]] ||
  fail "icon is not a 64 x 64 PNG"
desktop="$prefix/share/applications/velko.desktop"
command -v desktop-file-validate > /dev/null || fail "desktop-file-validate missing (scripts/setup.sh installs it)"
desktop-file-validate "$desktop" || fail "desktop entry does not validate"
for line in Type=Application Name=Velko 'Name\[ja\]=' Exec=velko Icon=velko 'Categories=Game;'; do
  grep -q "^$line" "$desktop" || fail "desktop entry lacks $line"
done
listing() { (cd "$prefix" && find . -printf '%p %s %T@\n' | sort); }
listing > "$tmp/prefix.before"

# --- installed, XDG_DATA_HOME set: the folder is made on the first run
mkdir "$tmp/cwd" "$tmp/home"
run installed "$tmp/cwd" "$prefix/bin/velko" HOME="$tmp/home" XDG_DATA_HOME="$tmp/my data" -- \
  "${session[@]}"
user="$tmp/my data/velko"
[[ -d $user ]] || fail "no user data folder $user"
[[ $(stat -c %a "$user") == 700 ]] || fail "user data folder mode $(stat -c %a "$user")"
grep -q '^GameTitle = Velko.Kobal4$' "$user/log.txt" || fail "no log.txt in $user"
! grep -q '失敗' "$user/log.txt" || fail "log.txt reports a failure"
[[ $(stat -c %s "$user/Velko.dat") == 8998 ]] || fail "no save file in $user"
[[ -f $user/temp.dat ]] || fail "no temp.dat in $user"
[[ $(head -c 4 "$user/replay/01.rpy") == RPF1 ]] || fail "no replay 1 in $user"
shots=("$user"/Velko_????????????.png)
[[ ${#shots[@]} == 1 && -f ${shots[0]} ]] || fail "no screenshot in $user"
[[ $(head -c 4 "$user/bgm00.ogg") == OggS ]] || fail "no exported music in $user"
[[ -z $(ls -A "$tmp/cwd") ]] || fail "files in the working folder: $(ls -A "$tmp/cwd")"
[[ -z $(ls -A "$tmp/home") ]] || fail "files in HOME beside XDG_DATA_HOME: $(ls -A "$tmp/home")"
listing | diff "$tmp/prefix.before" - || fail "the run changed the prefix"

# --- installed, XDG_DATA_HOME relative (ignored): ~/.local/share/velko, and its config.ini is
# read: SHOT moved to A (scan code 30) starts a story with A alone. Started through a symbolic
# link in a games folder with no share beside it, as a distribution might place it: the game
# still finds its prefix through the link.
user="$tmp/home/.local/share/velko"
mkdir -p "$user" "$tmp/links/games"
printf '[Input_1P]\nSHOT=30\n' > "$user/config.ini"
ln -s "$prefix/bin/velko" "$tmp/links/games/velko"
run config "$tmp/cwd" "$tmp/links/games/velko" HOME="$tmp/home" XDG_DATA_HOME=relative/xdg -- \
  --press=100:30 --press=260:30 --press=300:30 --press=340:30 --frames=500
[[ -f $user/temp.dat ]] || fail "config.ini in $user was not read (no story started)"
[[ -f $user/log.txt && -f $user/Velko.dat ]] || fail "no log or save in $user"
[[ ! -e $tmp/cwd/relative ]] || fail "a relative XDG_DATA_HOME was used"
[[ -z $(ls -A "$tmp/cwd") ]] || fail "files in the working folder: $(ls -A "$tmp/cwd")"

# --- installed, the user folder cannot be made (a file stands in its way): one error naming
# the folder and why, before the launcher; nothing is written anywhere
printf 'not a folder' > "$tmp/blocked"
status=1 run blocked "$tmp/cwd" "$prefix/bin/velko" HOME="$tmp/home" \
  XDG_DATA_HOME="$tmp/blocked/データ" -- "${session[@]}"
grep -qxF "Error: データフォルダを作成できませんでした。" "$tmp/blocked.stderr" &&
  grep -qxF "$tmp/blocked/データ/velko" "$tmp/blocked.stderr" &&
  grep -qxF "Not a directory" "$tmp/blocked.stderr" || fail "no error naming the folder and why"
! grep -q "Game Error" "$tmp/blocked.stderr" || fail "the game went on without its folder"
[[ -z $(ls -A "$tmp/cwd") ]] || fail "files in the working folder: $(ls -A "$tmp/cwd")"
listing | diff "$tmp/prefix.before" - || fail "the run changed the prefix"

# --- the build folder's game: the working folder, as before; the user's data folder untouched
mkdir "$tmp/devwork" "$tmp/devhome"
run build "$tmp/devwork" "$build/velko" HOME="$tmp/devhome" XDG_DATA_HOME="$tmp/devxdg" \
  VELKO_DATA_DIR="$build/data" -- --screenshot-at-frame=50 --frames=120
[[ -f $tmp/devwork/log.txt && -f $tmp/devwork/Velko.dat ]] || fail "build run: no log or save in the working folder"
shots=("$tmp/devwork"/Velko_????????????.png)
[[ -f ${shots[0]} ]] || fail "build run: no screenshot in the working folder"
[[ ! -e $tmp/devxdg && -z $(ls -A "$tmp/devhome") ]] || fail "build run wrote into the user's folders"
echo "installed game: pack under the prefix, files in the user's data folder"
