#!/usr/bin/env bash
# Checks that scripts/setup.sh installs everything a finished build folder used.
#
#   check-packages.sh BUILD_DIR [SETUP_SH]
#
# Every file under /usr (and /lib, /bin) that the build read or ran is taken from the build
# itself, not from what this machine happens to hold: the headers in the compiler's dependency
# log, the files the build's own tools name in their dependency files, the libraries and programs
# named in the build's commands, the shared libraries every built program loads, and the CMake
# modules and fonts the configure step read. Each is mapped to its Debian package; the check
# fails, naming them, for a package that is neither listed in setup.sh nor pulled in (Depends,
# Pre-Depends) by a listed one, nor part of the base system.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:?usage: check-packages.sh BUILD_DIR [SETUP_SH]}"
setup="${2:-$root/scripts/setup.sh}"
[[ -f "$build/build.ninja" ]] || { echo "check-packages: $build is not a configured Ninja build" >&2; exit 2; }

used="$(mktemp)"
trap 'rm -f "$used"' EXIT
{
  # headers the compiler read
  ninja -C "$build" -t deps 2>/dev/null | sed -n 's/^    //p'
  # what the build's own tools read, from the dependency files of their commands (the fonts
  # the textures are drawn with)
  sed -n 's/^  depfile = \(\/.*\)$/\1/p' "$build/build.ninja" | while IFS= read -r d; do
    if [[ -f $d ]]; then sed -e 's/^[^ ]*: *//' -e 's/ *\\$//' "$d" | tr ' ' '\n'; fi
  done
  # programs, static libraries and scripts the build commands name
  ninja -C "$build" -t commands 2>/dev/null | tr ' ;=' '\n\n\n' | grep -E '^/(usr|lib|bin|sbin)/' || true
  # what configure read (CMake modules, package config files, fonts)
  ninja -C "$build" -t query build.ninja 2>/dev/null | sed -n 's/^    //p'
  # programs and files configure found (compilers, flex, bison, fc-match, ...); CMake's own probe
  # of the binary tools only notes what it saw, and the ones the build runs are in its commands
  sed -En '/^CMAKE_(ADDR2LINE|AR|DLLTOOL|LINKER|NM|OBJCOPY|OBJDUMP|RANLIB|READELF|STRIP|[A-Z]+_COMPILER_(AR|RANLIB)):/d
    s/^[A-Za-z0-9_]*:FILEPATH=(\/.*)$/\1/p' "$build/CMakeCache.txt"
  # shared libraries every built program and library loads
  while IFS= read -r -d '' f; do
    if head -c 4 "$f" 2>/dev/null | grep -q 'ELF'; then
      ldd "$f" 2>/dev/null | sed -n 's/.*=> \(\/[^ ]*\).*/\1/p; s/^\t\(\/[^ ]*\) .*/\1/p'
    fi
  done < <(find "$build" -type f \( -perm -u+x -o -name '*.so*' \) -print0)
} | grep -E '^/(usr|lib|bin|sbin)/' | sort -u > "$used"

python3 - "$used" "$setup" <<'EOF'
import os, re, subprocess, sys

used_list, setup = sys.argv[1], sys.argv[2]

# packages setup.sh lists: the words inside its packages=( ... ) array
text = open(setup, encoding="utf-8").read()
m = re.search(r"packages=\((.*?)\)", text, re.S)
if not m:
    sys.exit("check-packages: no packages=( ... ) list in " + setup)
listed = set()
for line in m.group(1).splitlines():
    listed.update(w for w in line.split("#")[0].split() if w)

def key(path):
    # merged /usr: /lib/x and /usr/lib/x are one file
    for p in ("/usr/lib/", "/usr/bin/", "/usr/sbin/"):
        if path.startswith(p):
            return path[4:]
    return path

owner = {}
info = "/var/lib/dpkg/info"
for name in os.listdir(info):
    if not name.endswith(".list"):
        continue
    pkg = name[:-5].split(":")[0]
    with open(os.path.join(info, name), encoding="utf-8", errors="replace") as f:
        for line in f:
            owner.setdefault(key(line.rstrip("\n")), pkg)

# installed packages with their dependencies, what they provide and whether they are base system
fields = "${Package}\t${Status}\t${Essential}\t${Priority}\t${Provides}\t${Depends}\t${Pre-Depends}\n"
out = subprocess.run(["dpkg-query", "-W", "-f=" + fields], capture_output=True, text=True).stdout
installed, provides, depends, base = set(), {}, {}, set()
for row in out.splitlines():
    parts = row.split("\t")
    if len(parts) < 7 or not parts[1].endswith(" installed"):
        continue
    pkg = parts[0]
    installed.add(pkg)
    if parts[2] == "yes" or parts[3] == "required":
        base.add(pkg)
    for p in parts[4].split(","):
        p = p.strip().split(" ")[0]
        if p:
            provides.setdefault(p, set()).add(pkg)
    depends[pkg] = ", ".join(x for x in parts[5:7] if x)

def resolve(name):
    name = name.split(":")[0]
    found = {name} if name in installed else set()
    return found | provides.get(name, set())

def deps_of(pkg):
    result = set()
    for clause in depends.get(pkg, "").split(","):
        for alt in clause.split("|"):
            name = alt.strip().split(" ")[0]
            if name:
                hit = resolve(name)
                if hit:
                    result |= hit
                    break
    return result

allowed, todo = set(), [p for n in listed | base for p in resolve(n)]
while todo:
    p = todo.pop()
    if p in allowed:
        continue
    allowed.add(p)
    todo.extend(deps_of(p) - allowed)

missing = {}
unowned = 0
local = set()
for path in open(used_list, encoding="utf-8"):
    path = path.strip()
    if not path or os.path.isdir(path):
        continue
    real = os.path.realpath(path)
    pkg = owner.get(key(path)) or owner.get(key(real))
    if pkg is None:
        # installed by hand or by another package manager: a fresh machine has none of it
        if path.startswith("/usr/local/") or real.startswith("/usr/local/"):
            local.add(path)
        unowned += 1
        continue
    if pkg not in allowed:
        missing.setdefault(pkg, path)

if missing:
    print("check-packages: scripts/setup.sh does not install these packages the build used:")
    for pkg in sorted(missing):
        print("  %s (for example %s)" % (pkg, missing[pkg]))
if local:
    print("check-packages: the build used files under /usr/local, which no Debian package holds:")
    for path in sorted(local):
        print("  " + path)
if missing or local:
    sys.exit(1)
print("check-packages: every package the build used is installed by setup.sh "
      "(%d packages allowed, %d files outside any package)" % (len(allowed), unowned))
EOF
