#!/usr/bin/env python3
"""Checks that the programs' start-up code is laid out as
cmake/startup_order.txt asks (cmake/StartupOrder.cmake):

- most of the functions the list names are functions of the programs: a
  list gone stale, after functions were renamed or moved, lays out little;
- in each program, the listed functions it has lie side by side, as few
  64 KB pieces of its code as their sizes allow: a build that stopped
  handing the list to the linker spreads them again.

    tools/check_startup_order.py BIN_DIR ORDER_FILE

Exits 1, saying why, when either does not hold.
"""
import os
import subprocess
import sys

PIECE = 64 * 1024
# How many of the listed names the programs must still have. Some always go:
# the C library's variants for processors the list was not made on.
LEAST_KNOWN = 0.9


def functions(program):
    """Each function's name: its address and size."""
    listing = subprocess.run(["nm", "-S", program], check=True, capture_output=True,
                             text=True).stdout
    found = {}
    for line in listing.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[2] in "tTWwi":
            found.setdefault(fields[3], (int(fields[0], 16), int(fields[1], 16)))
    return found


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    bin_dir, order_file = sys.argv[1:]
    with open(order_file) as f:
        listed = [line.split("#")[0].strip() for line in f]
    listed = [name for name in listed if name]
    programs = {name: functions(os.path.join(bin_dir, name)) for name in ("kelvane", "sorbenil")}
    failed = False
    known = [name for name in listed if any(name in found for found in programs.values())]
    share = len(known) / len(listed)
    print("%d of the %d listed functions are in the programs (%.0f %%)" %
          (len(known), len(listed), 100 * share))
    if share < LEAST_KNOWN:
        print("the list is stale: run tools/startup_order.py on a release build")
        failed = True
    for name, found in programs.items():
        placed = [found[f] for f in listed if f in found]
        low = min(address for address, _ in placed)
        high = max(address + size for address, size in placed)
        size = sum(size for _, size in placed)
        # Laid out in order they fill the pieces their sizes need, a tenth
        # more for alignment, and one more for where the first one starts.
        allowed = (size * 11 // 10 + PIECE - 1) // PIECE + 1
        pieces = (high - 1) // PIECE - low // PIECE + 1
        print("%s: %d listed functions, %d KB, in %d pieces of 64 KB (at most %d)" %
              (name, len(placed), size // 1024, pieces, allowed))
        if pieces > allowed:
            print("%s: the listed functions are spread over its code" % name)
            failed = True
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
