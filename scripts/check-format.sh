#!/usr/bin/env bash
# clang-format against the root .clang-format over every C++ file git tracks.
#   scripts/check-format.sh          lists the files that drift; fails when any does
#   scripts/check-format.sh --fix    rewrites them in place (commit that on its own)
#   scripts/check-format.sh [--fix] FILE...   the same for the named files only
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
fix=0
if [[ "${1:-}" == "--fix" ]]; then
  fix=1
  shift
fi
format="${CLANG_FORMAT:-clang-format}"
if ! command -v "$format" > /dev/null; then
  echo "check-format: $format not found (scripts/setup.sh installs it)" >&2
  exit 2
fi
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' '*.hpp' '*.cc')
fi
if ((fix)); then
  printf '%s\0' "${files[@]}" | xargs -0 -r "$format" -i
  echo "check-format: formatted ${#files[@]} file(s)"
  exit 0
fi
drift=()
for f in "${files[@]}"; do
  if ! "$format" --dry-run -Werror "$f" > /dev/null 2>&1; then
    drift+=("$f")
  fi
done
if ((${#drift[@]})); then
  printf '%s\n' "${drift[@]}" >&2
  echo "check-format: ${#drift[@]} of ${#files[@]} file(s) drift from .clang-format;" \
    "scripts/check-format.sh --fix rewrites them" >&2
  exit 1
fi
echo "check-format: ${#files[@]} file(s) follow .clang-format"
