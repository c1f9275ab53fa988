#!/usr/bin/env bash
# Every run against what the machine itself allows, side by side in one run:
#
#   run                                              reference          target
#   kelvane N, random 220 x 220 map, BMP             write floor        1.0
#   kelvane Y, the same map, BMP                     write floor        1.2
#   kelvane Y, a tree on every cell, BMP             write floor        1.5
#   kelvane on a 3 x 3 map                           /bin/true          1.2
#   sorbenil on the random 220 x 220 map             /bin/true          1.2
#   peak resident memory of every run above                             16 MB
#
# The random map uses every tile of every set and has a tree of any type on
# 30 % of its cells (seed 18, as png.sh makes it); the write floor
# (bench/write_floor.cpp) removes its file, creates it and writes the BMP's
# number of bytes in 1 MB pieces, into the same folder.
#
# Paired runs: each round runs every command and its reference back to back,
# in an order shuffled anew each round, and a figure is the median over the
# rounds of the ratio of the two. On a busy machine the load then falls on
# both sides of a pair alike; a figure that moves between runs by more than
# its spread (the quartiles, printed beside it) says the machine was not
# idle enough.
#
#   bash bench/limits.sh [ROUNDS]      (default 41)
#
# The PNG rows: when bench/limits_png.sh is there, it is sourced and must
# define a shell function png_rows, called as
#
#   png_rows ROUNDS SAMPLE_MAP RANDOM_MAP
#
# with BIN, BENCH_DIR and ROOT set (see lib.sh). It prints one line for each
# figure in the format of the lines above it in the table,
#
#   | run | reference | median ratio | quartiles | target | PASS or FAIL |
#
# and returns 1 when a target is missed.
#
# Exits 1 when a target is missed. BUILD_DIR and BENCH_DIR as for the other
# scripts (lib.sh).
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

rounds="${1:-41}"
need_programs kelvane sorbenil write_floor
need /usr/bin/time time

random_map="$BENCH_DIR/random220.map"
every_tree_map="$BENCH_DIR/everytree220.map"
small_map="$BENCH_DIR/small3.map"
python3 - "$random_map" "$every_tree_map" "$small_map" <<'PY'
import random, sys

def write(path, w, h, cell):
    out = bytearray([w, 0, 0, 0, h, 0, 0, 0])
    for i in range(w * h):
        record = bytearray(23)
        record[0], record[3], record[5] = cell(i)  # tile index, tile set, tree type
        out += record
    open(path, "wb").write(out)

rng = random.Random(18)
write(sys.argv[1], 220, 220,
      lambda i: (rng.randrange(256), rng.randrange(4),
                 rng.randrange(255) if rng.random() < 0.3 else 255))
rng2 = random.Random(19)
write(sys.argv[2], 220, 220, lambda i: (rng2.randrange(256), rng2.randrange(4), i % 255))
write(sys.argv[3], 3, 3, lambda i: (i, i % 4, 255))
PY

status=0
python3 - "$BIN" "$BENCH_DIR" "$rounds" "$random_map" "$every_tree_map" "$small_map" <<'PY' || status=1
import os, random, statistics, sys, time

bin_dir, bench, rounds, random_map, every_tree_map, small_map = sys.argv[1:]
rounds = int(rounds)
kelvane, sorbenil, floor = (os.path.join(bin_dir, p) for p in ("kelvane", "sorbenil", "write_floor"))
out = os.path.join(bench, "out.bmp")
# The small runs replace pictures of their own: replacing the 36.8 MB picture
# that a large run left would time the removal of its pages, which
# /bin/true does not pay.
small_out = os.path.join(bench, "small.bmp")
minimap_out = os.path.join(bench, "minimap.bmp")
floor_out = os.path.join(bench, "floor.bmp")
picture_bytes = 54 + 3504 * 3504 * 3

def run(argv):
    """Wall time in seconds of one run."""
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed" % " ".join(argv))
    return elapsed

def peak_kb(argv):
    """Peak resident memory in KB of one run, as /usr/bin/time reports it:
    a child spawned from here starts out counting this script's own pages."""
    report = os.path.join(bench, "peak.txt")
    argv = ["/usr/bin/time", "-f", "%M", "-o", report] + argv
    pid = os.posix_spawn(argv[0], argv, os.environ)
    _, status = os.waitpid(pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed" % " ".join(argv))
    with open(report) as f:
        return int(f.read().split()[-1])

floor_cmd = [floor, floor_out, str(picture_bytes)]
true_cmd = ["/bin/true"]
rows = [
    ("kelvane N, random 220 x 220, BMP", [kelvane, "N", random_map, out, "0", "0", "-1", "-1"],
     "write floor", floor_cmd, 1.0),
    ("kelvane Y, random 220 x 220, BMP", [kelvane, "Y", random_map, out, "0", "0", "-1", "-1"],
     "write floor", floor_cmd, 1.2),
    ("kelvane Y, tree on every cell, BMP", [kelvane, "Y", every_tree_map, out, "0", "0", "-1", "-1"],
     "write floor", floor_cmd, 1.5),
    ("kelvane, 3 x 3 map", [kelvane, "Y", small_map, small_out, "0", "0", "-1", "-1"],
     "/bin/true", true_cmd, 1.2),
    ("sorbenil, random 220 x 220", [sorbenil, random_map, minimap_out], "/bin/true", true_cmd, 1.2),
]
# Warm up the page cache and the programs.
for _, cmd, _, ref, _ in rows:
    run(cmd); run(ref)
ratios = [[] for _ in rows]
peaks = [0] * len(rows)
rng = random.Random()
for _ in range(rounds):
    order = list(range(len(rows)))
    rng.shuffle(order)
    for k in order:
        _, cmd, _, ref, _ = rows[k]
        if rng.random() < 0.5:
            t, r = run(cmd), run(ref)
        else:
            r, t = run(ref), run(cmd)
        ratios[k].append(t / r)
# Peaks apart from the timed runs, the largest of a few.
for k, (_, cmd, _, _, _) in enumerate(rows):
    peaks[k] = max(peak_kb(cmd) for _ in range(3))

failed = False
print("| run | reference | median ratio | quartiles | target | |")
print("|---|---|---|---|---|---|")
for k, (label, _, ref_label, _, target) in enumerate(rows):
    q = statistics.quantiles(ratios[k], n=4)
    m = statistics.median(ratios[k])
    ok = m <= target
    failed |= not ok
    print("| %s | %s | %.3f | %.3f ... %.3f | at most %.1f | %s |" % (
        label, ref_label, m, q[0], q[2], target, "PASS" if ok else "FAIL"))
peak = max(peaks)
ok = peak <= 16 * 1024
failed |= not ok
print("| peak resident memory of these runs | | %.1f MB (%s) | | at most 16 MB | %s |" % (
    peak / 1024, ", ".join("%.1f" % (p / 1024) for p in peaks), "PASS" if ok else "FAIL"))
sys.exit(1 if failed else 0)
PY

if [[ -f "$ROOT/bench/limits_png.sh" ]]; then
  source "$ROOT/bench/limits_png.sh"
  png_rows "$rounds" "$ROOT/examples/sample.map" "$random_map" || status=1
else
  echo "| PNG rows | | (bench/limits_png.sh is not there) | | | |"
fi
exit "$status"
