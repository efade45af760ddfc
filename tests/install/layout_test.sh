#!/usr/bin/env bash
# The install layouts the game recognises, each configured in a scratch folder (nothing is
# built): no warning that the game would not find its data, and the desktop entry, the icon and
# the README under share/ whatever the data folder is, since desktops look only there.
#   layout_test.sh <source folder> <cmake> <generator>
set -Eeuo pipefail
source="$1"
cmake="$2"
generator="$3"
tmp="$(mktemp -d)"
trap '[[ -n ${KEEP:-} ]] || rm -rf "$tmp"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# bin/ beside share/velko, games/ beside share/velko, and games/ beside share/games/velko (the
# layout of Debian's games)
for layout in bin:share games:share games:share/games; do
  bindir=${layout%%:*} datadir=${layout#*:}
  build="$tmp/${bindir}_${datadir//\//_}"
  "$cmake" -S "$source" -B "$build" -G "$generator" -DVELKO_BUILD_DATA=ON -DVELKO_BUILD_TESTS=OFF \
    -DVELKO_BUILD_BENCH=OFF -DCMAKE_INSTALL_BINDIR="$bindir" -DCMAKE_INSTALL_DATADIR="$datadir" \
    > "$build.log" 2>&1 || fail "$layout: configure failed: $(tail -n 5 "$build.log")"
  ! grep -q "finds its data only" "$build.log" || fail "$layout: a warning for a layout the game finds"
  script="$build/cmake_install.cmake"
  for dest in "$bindir" "$datadir/velko" "$datadir/velko/マニュアル" share/applications \
    share/icons/hicolor/64x64/apps share/doc/velko; do
    grep -qF "DESTINATION \"\${CMAKE_INSTALL_PREFIX}/$dest\"" "$script" ||
      fail "$layout: nothing installed to $dest"
  done
  [[ $(grep -c 'file(INSTALL DESTINATION' "$script") == 6 ]] ||
    fail "$layout: installs elsewhere too: $(grep -o 'DESTINATION "[^"]*"' "$script")"
done

# a layout the game would not find is still warned of
build="$tmp/libexec"
"$cmake" -S "$source" -B "$build" -G "$generator" -DVELKO_BUILD_DATA=ON -DVELKO_BUILD_TESTS=OFF \
  -DVELKO_BUILD_BENCH=OFF -DCMAKE_INSTALL_BINDIR=libexec > "$build.log" 2>&1 || fail "configure failed"
grep -q "finds its data only" "$build.log" || fail "no warning for bin=libexec"
echo "install layouts: recognised ones configure quietly, desktop files under share/"
