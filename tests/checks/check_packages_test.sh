#!/usr/bin/env bash
# check_packages_test.sh BUILD_DIR: the package check passes on setup.sh and names a package
# that a trimmed copy leaves out.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1"
bash "$root/scripts/check-packages.sh" "$build" || { echo "FAIL: setup.sh itself misses packages"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
trimmed="$work/setup.sh"
sed "s/ libfl-dev / /" "$root/scripts/setup.sh" > "$trimmed"
if grep -q ' libfl-dev ' "$trimmed"; then echo "FAIL: could not trim the list"; exit 1; fi
out="$(bash "$root/scripts/check-packages.sh" "$build" "$trimmed" 2>&1)"
if [[ $? -eq 0 ]]; then echo "$out"; echo "FAIL: a list without libfl-dev passed"; exit 1; fi
grep -q "libfl-dev" <<<"$out" || { echo "$out"; echo "FAIL: libfl-dev not named"; exit 1; }

# A configured folder whose cache names flex under one entry, checked against an empty list:
# CMake's probe of the binary tools notes what it saw (llvm's tools next to clang, wherever they
# are installed), which the build need not run; a program configure found counts.
fake="$work/build"
mkdir "$fake"
printf 'build build.ninja: phony\n' > "$fake/build.ninja"
printf 'packages=(\n)\n' > "$work/empty.sh"
flex_bin="$(command -v flex)"
while read -r entry expect; do
  printf 'SHELL:FILEPATH=%s\n%s:FILEPATH=%s\n' "$(command -v bash)" "$entry" "$flex_bin" > "$fake/CMakeCache.txt"
  out="$(bash "$root/scripts/check-packages.sh" "$fake" "$work/empty.sh" 2>&1)"
  rc=$?
  if [[ $expect == counts ]] && { [[ $rc -eq 0 ]] || ! grep -q "flex" <<<"$out"; }; then
    echo "$out"; echo "FAIL: $entry was not counted"; exit 1
  fi
  if [[ $expect == ignored && $rc -ne 0 ]]; then echo "$out"; echo "FAIL: $entry was counted"; exit 1; fi
done <<'CASES'
FLEX_EXECUTABLE counts
CMAKE_OBJDUMP ignored
CMAKE_LINKER ignored
CMAKE_CXX_COMPILER_AR ignored
CASES
echo "check-packages: passes on setup.sh, names libfl-dev when it is left out"
