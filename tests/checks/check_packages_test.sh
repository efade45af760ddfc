#!/usr/bin/env bash
# check_packages_test.sh BUILD_DIR: the package check passes on setup.sh and names a package
# that a trimmed copy leaves out.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$1"
bash "$root/scripts/check-packages.sh" "$build" || { echo "FAIL: setup.sh itself misses packages"; exit 1; }
trimmed="$(mktemp)"
trap 'rm -f "$trimmed"' EXIT
sed "s/ libfl-dev / /" "$root/scripts/setup.sh" > "$trimmed"
if grep -q ' libfl-dev ' "$trimmed"; then echo "FAIL: could not trim the list"; exit 1; fi
out="$(bash "$root/scripts/check-packages.sh" "$build" "$trimmed" 2>&1)"
if [[ $? -eq 0 ]]; then echo "$out"; echo "FAIL: a list without libfl-dev passed"; exit 1; fi
grep -q "libfl-dev" <<<"$out" || { echo "$out"; echo "FAIL: libfl-dev not named"; exit 1; }
echo "check-packages: passes on setup.sh, names libfl-dev when it is left out"
