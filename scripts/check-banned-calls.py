#!/usr/bin/env python3
"""Refuses wall-clock time and unseeded randomness in the deterministic layers.

Play must repeat from a replay, so core, script (with its compiler) and field draw only from
their own seeded generators (core/random.h) and count frames, never the clock.

usage: scripts/check-banned-calls.py [--root DIR]   (DIR holds src/; default: the repository)
"""
import re
import sys

import house_check

LAYERS = ("core", "script", "field")
# A call, not a member (field.rand(), Field::rand()); "Fixed rand(Fixed n)" declares one of
# our own and is let through below.
BANNED = [
    (re.compile(r"(?<![\w.>:])(?:std::)?rand\s*\("), "rand()"),
    (re.compile(r"(?<![\w.>:])(?:std::)?srand\s*\("), "srand()"),
    (re.compile(r"(?<![\w.>])(?:std::)?time\s*\("), "time()"),
    (re.compile(r"\bsystem_clock\b"), "std::chrono::system_clock"),
    (re.compile(r"\brandom_device\b"), "std::random_device"),
]


KEYWORDS = {"return", "case", "else", "do", "throw", "co_return", "co_yield", "sizeof"}


def declares(before):
    """Whether the name that follows is being declared: a type name stands right before it."""
    m = re.search(r"([A-Za-z_]\w*)[\s*&]+$", before)
    return m is not None and m.group(1) not in KEYWORDS and not before.rstrip().endswith("::")


def code_only(text):
    """The text with comments and string literals blanked, line breaks kept."""
    out = re.sub(r"/\*.*?\*/", lambda m: re.sub(r"[^\n]", " ", m.group(0)), text, flags=re.S)
    out = re.sub(r"//[^\n]*", "", out)
    return re.sub(r'"(?:\\.|[^"\\\n])*"', '""', out)


def check(root):
    faults = []
    for layer in LAYERS:
        base = root / "src" / layer
        if not base.is_dir():
            continue
        for path in house_check.sources(base):
            lines = code_only(path.read_text(errors="replace")).splitlines()
            for n, line in enumerate(lines, 1):
                for pattern, what in BANNED:
                    m = pattern.search(line)
                    if m and not declares(line[: m.start()]):
                        faults.append(f"{path.relative_to(root)}:{n}: {what} in a deterministic layer")
    return faults


def main():
    return house_check.run(__doc__, check, "check-banned-calls", "banned call(s)",
                           ", ".join(LAYERS) + " use no clock and no unseeded randomness")


if __name__ == "__main__":
    sys.exit(main())
