#!/usr/bin/env bash
# check_packages_test.sh BUILD_DIR: the package check passes on setup.sh and names a package
# that a trimmed copy leaves out.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1"
bash "$root/scripts/check-packages.sh" "$build" || { echo "FAIL: setup.sh itself misses packages"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# the scanner's header, and the condensed face the textures' small font is drawn with
for pkg in libfl-dev fonts-dejavu-extra; do
  trimmed="$work/without-$pkg.sh"
  sed -E "s/(^|[[:space:]])$pkg([[:space:]]|\$)/\1\2/" "$root/scripts/setup.sh" > "$trimmed"
  if grep -qE "(^|[[:space:]])$pkg([[:space:]]|\$)" "$trimmed"; then echo "FAIL: could not trim $pkg"; exit 1; fi
  out="$(bash "$root/scripts/check-packages.sh" "$build" "$trimmed" 2>&1)"
  if [[ $? -eq 0 ]]; then echo "$out"; echo "FAIL: a list without $pkg passed"; exit 1; fi
  grep -q "$pkg" <<<"$out" || { echo "$out"; echo "FAIL: $pkg not named"; exit 1; }
done

# A configured folder whose cache names one file, checked against an empty list: CMake's probe of
# the binary tools notes what it saw (llvm's tools next to clang, wherever they are installed),
# which the build need not run; a program configure found counts, and so does one installed by
# hand, which no package holds.
fake="$work/build"
mkdir "$fake"
printf 'build build.ninja: phony\n' > "$fake/build.ninja"
printf 'packages=(\n)\n' > "$work/empty.sh"
flex_bin="$(command -v flex)"
while read -r entry file expect; do
  printf 'SHELL:FILEPATH=%s\n%s:FILEPATH=%s\n' "$(command -v bash)" "$entry" "$file" > "$fake/CMakeCache.txt"
  out="$(bash "$root/scripts/check-packages.sh" "$fake" "$work/empty.sh" 2>&1)"
  rc=$?
  if [[ $expect == counts ]] && { [[ $rc -eq 0 ]] || ! grep -qF "$file" <<<"$out"; }; then
    echo "$out"; echo "FAIL: $entry=$file was not counted"; exit 1
  fi
  if [[ $expect == ignored && $rc -ne 0 ]]; then echo "$out"; echo "FAIL: $entry=$file was counted"; exit 1; fi
done <<CASES
FLEX_EXECUTABLE $flex_bin counts
CMAKE_OBJDUMP $flex_bin ignored
CMAKE_LINKER $flex_bin ignored
CMAKE_CXX_COMPILER_AR $flex_bin ignored
CMAKE_CXX_COMPILER /usr/local/bin/g++-by-hand counts
CASES
echo "check-packages: passes on setup.sh, names what a trimmed list leaves out"
