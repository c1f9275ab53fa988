#!/usr/bin/env python3
"""Fails when a source includes a header of a layer above its own.

The layers, lowest first: base, compress, imaging, widgets, map, app,
programs. A file may include headers of its own layer and of those below.
tools/ builds on base and imaging alone. Inside base the folders are
ordered too: errors, rtl and memory, then process, then files, then output;
a file of base/ may include headers of its own folder's rank and below. The tests take the layer of their
folder: tests/unit/<layer>/ and tests/support/<layer>/ that layer, the
helpers of tests/support/ itself base, tests/e2e/ the programs'. fuzz/ and
bench/ drive whole programs. assets/ holds the form data every layer may
name.

  tools/check_layers.py [ROOT]
"""
import pathlib
import re
import sys

LAYERS = ["base", "compress", "imaging", "widgets", "map", "app", "programs"]
RANK = {name: i for i, name in enumerate(LAYERS)}
TOP = len(LAYERS) - 1
# The folders of base, by rank; those of one rank may include each other.
BASE_RANK = {"errors": 0, "rtl": 0, "memory": 0, "process": 1, "files": 2, "output": 3}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def own_rank(rel):
    """The highest layer a file may include, or None for files not checked."""
    parts = rel.parts
    if parts[0] in RANK:
        return RANK[parts[0]]
    if parts[0] == "tools":
        return RANK["imaging"]
    if parts[0] in ("fuzz", "bench"):
        return TOP
    if parts[0] == "tests":
        if len(parts) > 2 and parts[1] in ("unit", "support"):
            if parts[2] in RANK:
                return RANK[parts[2]]
            if parts[1] == "support":
                return RANK["base"]
        if len(parts) > 1 and parts[1] == "e2e":
            return TOP
    return None


def included_rank(header):
    """The layer an included header belongs to, or None when it is no layer's."""
    parts = pathlib.PurePosixPath(header).parts
    if parts[0] in RANK:
        return RANK[parts[0]]
    if parts[0] in ("support", "unit") and len(parts) > 2 and parts[1] in RANK:
        return RANK[parts[1]]
    if parts[0] == "support":
        return RANK["base"]
    return None


def base_rank(parts):
    """The rank of a base folder, for parts of a path that start base/<folder>/..."""
    if len(parts) > 2 and parts[0] == "base":
        return BASE_RANK.get(parts[1])
    return None


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    faults = []
    checked = 0
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(root)
        if rel.parts[0].startswith("build"):
            continue
        rank = own_rank(rel)
        if rank is None:
            continue
        checked += 1
        mine_in_base = base_rank(rel.parts)
        for header in INCLUDE.findall(path.read_text(encoding="utf-8")):
            theirs = included_rank(header)
            if theirs is not None and theirs > rank:
                faults.append(f"{rel}: includes {header}, of a layer above its own")
            theirs_in_base = base_rank(pathlib.PurePosixPath(header).parts)
            if (mine_in_base is not None and theirs_in_base is not None
                    and theirs_in_base > mine_in_base):
                faults.append(f"{rel}: includes {header}, of a base folder above its own")
    for fault in faults:
        print(fault, file=sys.stderr)
    if faults:
        return 1
    print(f"{checked} sources include no header of a layer above their own.")
    return 0


if __name__ == "__main__":
    sys.exit(main())
