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
# The C library's generator named with std:: or :: is banned also where it is only passed on
# (std::generate(b, e, std::rand)). high_resolution_clock is system_clock in libstdc++.
BANNED = [
    (re.compile(r"(?<![\w.>:])(?:(?:std)?::rand\b|rand\s*\()"), "rand()"),
    (re.compile(r"(?<![\w.>:])(?:(?:std)?::srand\b|srand\s*\()"), "srand()"),
    (re.compile(r"(?<![\w.>])(?:std::)?time\s*\("), "time()"),
    (re.compile(r"\b(?:system_clock|high_resolution_clock)\b"), "std::chrono::system_clock"),
    (re.compile(r"\brandom_device\b"), "std::random_device"),
]


KEYWORDS = {"return", "case", "else", "do", "throw", "co_return", "co_yield", "sizeof", "new",
            "delete", "co_await"}
# Type words, qualifiers and declarators, and nothing else, since the last brace, semicolon,
# parenthesis or comma: "static int64_t ", "Fixed* ", "class F { Fixed ".
DECLARATION = re.compile(r"\s*(?:[A-Za-z_][\w:<>]*[\s*&]+)+")


def declares(before):
    """Whether the name that follows is being declared: only a type stands before it."""
    segment = re.split(r"[{};(,]", before)[-1]
    if not DECLARATION.fullmatch(segment) or segment.rstrip().endswith("::"):
        return False
    return not any(word in KEYWORDS for word in re.findall(r"[A-Za-z_]\w*", segment))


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
