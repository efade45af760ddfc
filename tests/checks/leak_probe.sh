#!/usr/bin/env bash
# leak_probe.sh PROBE: the sanitizer build still fails on a leak of ours next to the GL driver,
# and passes when there is none.
set -uo pipefail
probe="$1"
out="$("$probe" 2>&1)" || { echo "$out"; echo "FAIL: a clean GL run was reported"; exit 1; }
out="$("$probe" --leak 2>&1)"
rc=$?
if [[ $rc -eq 0 ]]; then echo "FAIL: a leak of ours passed"; exit 1; fi
if ! grep -q "detected memory leaks" <<<"$out"; then echo "$out"; echo "FAIL: no leak report"; exit 1; fi
if ! grep -q "leakOneBlock" <<<"$out"; then echo "$out"; echo "FAIL: the report does not name our function"; exit 1; fi
if grep -q "unknown module" <<<"$out"; then echo "$out"; echo "FAIL: a frame of an unloaded module"; exit 1; fi
echo "leak probe: clean run passes, our leak is reported"
