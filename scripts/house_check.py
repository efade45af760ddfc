"""What the tree checks of scripts/ share: the --root option, the walk over sources, the report."""
import argparse
import pathlib
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".cc", ".l", ".y")


def sources(base):
    """Every C++ (and flex, bison) source below base, in a fixed order."""
    return [p for p in sorted(base.rglob("*")) if p.suffix in SOURCE_SUFFIXES and p.is_file()]


def run(doc, check, name, fault_words, passed):
    """Parses --root, runs check(root) -> faults, prints them; the exit status."""
    parser = argparse.ArgumentParser(description=doc.splitlines()[0])
    parser.add_argument("--root", type=pathlib.Path,
                        default=pathlib.Path(__file__).resolve().parent.parent)
    faults = check(parser.parse_args().root)
    for f in faults:
        print(f, file=sys.stderr)
    if faults:
        print(f"{name}: {len(faults)} {fault_words}", file=sys.stderr)
        return 1
    print(f"{name}: {passed}")
    return 0
