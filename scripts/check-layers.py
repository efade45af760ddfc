#!/usr/bin/env python3
"""Refuses an #include against the layer order stated in src/CMakeLists.txt.

The order is the comment line "# Dependencies point one way: a -> b/c -> d, e -> ...": a folder
may include its own headers and those of any folder to the right of it, never one to its left or
beside it. Third-party headers of the backends (SDL, libepoxy, Boost, libpng) are allowed only in
the folders listed in PRIVATE_HEADERS below, and never in an app header.

usage: scripts/check-layers.py [--root DIR]   (DIR holds src/; default: the repository)
"""
import os
import pathlib
import re
import sys

import house_check

# header prefix -> folders whose sources may include it
PRIVATE_HEADERS = {
    "SDL": {"platform", "qiv", "app"},
    "epoxy/": {"platform"},
    "boost/": {"platform"},
    "png.h": {"platform"},
}
NO_THIRD_PARTY_IN_HEADERS = {"app"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def read_order(cmake_file):
    for line in cmake_file.read_text().splitlines():
        m = re.match(r"#\s*Dependencies point one way:\s*(.*?)\.?\s*$", line)
        if m:
            ranks = {}
            for rank, group in enumerate(m.group(1).split("->")):
                for name in re.split(r"[,/\s]+", group.strip()):
                    if name:
                        ranks[name] = rank
            return ranks
    raise SystemExit(f"{cmake_file}: no 'Dependencies point one way:' line")


OUTSIDE = object()


def project_layer(src, path, layer, quote, name, ranks):
    """The layer an include of ours lands in, OUTSIDE for one leaving src/, None for others.

    The compiler looks for a quoted name beside the including file first, and for either form
    under src/ (the include root): "../field/x.h" and <field/x.h> are field's headers as much
    as "field/x.h" is.
    """
    parts = name.split("/")
    if quote == '"' and (".." in parts or (path.parent / name).is_file()):
        resolved = pathlib.Path(os.path.normpath(path.parent / name))
        try:
            inside = resolved.relative_to(src).parts
        except ValueError:
            return OUTSIDE
        return inside[0] if len(inside) > 1 and inside[0] in ranks else layer
    if len(parts) > 1 and parts[0] in ranks:
        return parts[0]
    return layer if quote == '"' else None


def check(root):
    src = root / "src"
    ranks = read_order(src / "CMakeLists.txt")
    faults = []
    for path in house_check.sources(src):
        layer = path.relative_to(src).parts[0]
        if layer not in ranks:
            continue
        rel = path.relative_to(root)
        for n, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE.match(line)
            if not m:
                continue
            quote, name = m.groups()
            target = project_layer(src, path, layer, quote, name, ranks)
            if target is OUTSIDE:
                faults.append(f"{rel}:{n}: {name} reaches outside src/")
                continue
            if target is not None:
                if target != layer and ranks[target] <= ranks[layer]:
                    faults.append(f"{rel}:{n}: {layer} may not include {name} ({target} is not below it)")
                continue
            if quote == '"':
                continue
            for prefix, allowed in PRIVATE_HEADERS.items():
                if not name.startswith(prefix):
                    continue
                if layer not in allowed:
                    faults.append(f"{rel}:{n}: <{name}> belongs to the backends, not to {layer}")
                elif layer in NO_THIRD_PARTY_IN_HEADERS and path.suffix in (".h", ".hpp"):
                    faults.append(f"{rel}:{n}: <{name}> in a header of {layer}; keep it in the .cpp")
    return faults


def main():
    return house_check.run(__doc__, check, "check-layers", "include(s) against the layer order",
                           "every include follows the layer order")


if __name__ == "__main__":
    sys.exit(main())
