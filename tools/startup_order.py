#!/usr/bin/env python3
"""Writes cmake/startup_order.txt: the functions that short runs of the two
programs execute, in the order the linker is to lay them out.

A run of kelvane on a small map executes a few hundred functions spread
over the whole of the programs' 1.2 MB of code. The system maps a
program's code 64 KB at a time, at the first call into each piece, and
each such page fault costs about as much as 3 us; with those functions
side by side the run takes a handful instead of twenty. The build hands
this list to the linker (cmake/StartupOrder.cmake); a name the programs
no longer have is passed over, so a stale list costs speed, never
correctness.

    tools/startup_order.py BUILD_DIR

BUILD_DIR holds bin/kelvane and bin/sorbenil, linked statically (the
release preset's build). The runs are watched by valgrind's callgrind, which
names every function executed. Three kinds are added that callgrind cannot
see: the start-up code before main, which it does not name; the variants of
the C library's string functions that processors with AVX-512 choose
(valgrind's processor has none); and the set-up of the system's vDSO
(valgrind gives the program none).
"""
import os
import random
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "cmake", "startup_order.txt")

# What runs before main, which callgrind counts as "(below main)", and what
# the C library runs for the vDSO, which a run under valgrind lacks.
UNSEEN = [
    "_start", "__libc_start_main_impl", "__libc_start_call_main",
    "setup_vdso", "_dl_new_object", "_dl_add_to_namespace_list", "_dl_setup_hash",
    "_dl_vdso_vsym", "_dl_lookup_symbol_x", "do_lookup_x", "check_match", "_dl_name_match_p",
]
# A variant of a string function: its family's name, then what it needs.
VARIANT = re.compile(r"^(__[a-z0-9]+?)_(sse2|ssse3|sse4_1|sse4_2|avx2?|evex|avx512|erms|unaligned)")
# The variants that processors with AVX-512 choose.
WIDE = ("evex", "avx512_unaligned")


def write_map(path, width, height, cell):
    """A map file: the header, then a 23-byte record a cell."""
    out = bytearray([width, 0, 0, 0, height, 0, 0, 0])
    for i in range(width * height):
        record = bytearray(23)
        record[0], record[3], record[5] = cell(i)
        out += record
    with open(path, "wb") as f:
        f.write(out)


def runs(bin_dir, work):
    """The short runs whose code is laid out first, each as an argv."""
    small = os.path.join(work, "small.map")
    write_map(small, 3, 3, lambda i: (i, i % 4, 255 if i % 2 else i))
    rng = random.Random(18)
    large = os.path.join(work, "large.map")
    write_map(large, 220, 220, lambda i: (rng.randrange(256), rng.randrange(4),
                                          rng.randrange(255) if rng.random() < 0.3 else 255))
    kelvane = os.path.join(bin_dir, "kelvane")
    sorbenil = os.path.join(bin_dir, "sorbenil")
    out = lambda name: os.path.join(work, name)
    return [
        [kelvane, "Y", small, out("y.bmp"), "0", "0", "-1", "-1"],
        [kelvane, "N", small, out("n.bmp"), "0", "0", "-1", "-1"],
        [kelvane, "Y", small, out("y.png"), "0", "0", "-1", "-1"],
        [sorbenil, large, out("m.bmp")],
        [sorbenil, small, out("m.png")],
        [kelvane, "Y", large, out("cut.bmp"), "10", "10", "20", "20"],
    ]


def executed_functions(argv, work):
    """The names of the functions one run executes, in callgrind's order.
    The run is made once before, so that it replaces a picture as runs do."""
    report = os.path.join(work, "callgrind.out")
    with open(os.path.join(work, "runs.log"), "a") as log:
        subprocess.run(argv, check=True, stdout=log, stderr=log)
        subprocess.run(["valgrind", "--tool=callgrind", "--demangle=no", "--compress-strings=no",
                        "--callgrind-out-file=" + report] + argv,
                       check=True, stdout=log, stderr=log)
    names = []
    with open(report) as f:
        for line in f:
            if line.startswith("fn="):
                # A name with "'2" after it is the function called within itself.
                name = line[3:].strip().split("'")[0]
                # Left out: code without a name ("0x..."), and what valgrind
                # calls the code before main ("(below main)").
                if not name.startswith("0x") and "(" not in name:
                    names.append(name)
    return names


def program_symbols(bin_dir):
    """The function names of both programs, and which of them are chosen at
    start-up among variants (the C library's indirect functions)."""
    names, indirect = [], set()
    for program in ("kelvane", "sorbenil"):
        listing = subprocess.run(["nm", os.path.join(bin_dir, program)], check=True,
                                 capture_output=True, text=True).stdout
        for line in listing.splitlines():
            fields = line.split()
            if len(fields) == 3 and fields[1] in "tTWwi":
                names.append(fields[2])
                if fields[1] == "i":
                    indirect.add(fields[2])
    return names, indirect


def wide_variants(name, symbols, indirect):
    """The variants of name's family that processors with AVX-512 choose."""
    match = VARIANT.match(name)
    if match:
        family = match.group(1) + "_"
    elif name.endswith("_ifunc"):
        family = "__" + name[:-len("_ifunc")].lstrip("_") + "_"
    elif name in indirect:
        family = "__" + name.lstrip("_") + "_"
    else:
        return []
    return [s for s in symbols if s.startswith(family) and any(w in s for w in WIDE)]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    bin_dir = os.path.join(os.path.abspath(sys.argv[1]), "bin")
    symbols, indirect = program_symbols(bin_dir)
    symbols = sorted(set(symbols))
    order, seen = [], set()

    def add(name):
        if name not in seen:
            seen.add(name)
            order.append(name)

    for name in UNSEEN:
        add(name)
    with tempfile.TemporaryDirectory(prefix="startup-order-") as work:
        # Each run adds the functions the runs before it did not execute,
        # by name: callgrind's own order changes from run to run, and the
        # list must not.
        for argv in runs(bin_dir, work):
            for name in sorted(set(executed_functions(argv, work)) - seen):
                add(name)
                for variant in wide_variants(name, symbols, indirect):
                    add(variant)
    with open(OUTPUT, "w") as f:
        f.write("# The functions that short runs execute, laid out side by side by the\n"
                "# linker. Written by tools/startup_order.py; see cmake/StartupOrder.cmake.\n")
        for name in order:
            f.write(name + "\n")
    print("%s: %d functions" % (os.path.relpath(OUTPUT, ROOT), len(order)))


if __name__ == "__main__":
    main()
