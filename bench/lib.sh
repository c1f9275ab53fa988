# Shared by the bench/*.sh scripts: sourced, not run.
#
#   BUILD_DIR   build folder whose bin/ holds the programs (default build-bench;
#               configured and built as Release when the programs are missing)
#   BENCH_DIR   scratch folder for maps and pictures (default: a new folder
#               under /tmp, removed at exit)

set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench}"
BIN="$BUILD_DIR/bin"
if [[ -z "${BENCH_DIR:-}" ]]; then
  BENCH_DIR="$(mktemp -d /tmp/kelvane-bench.XXXXXX)"
  trap 'rm -rf "$BENCH_DIR"' EXIT
fi
mkdir -p "$BENCH_DIR"

source "$ROOT/tools/lib/packages.sh"
# need COMMAND PACKAGE: install the Debian package when the command is missing.
need() {
  local cmd="$1" pkg="$2"
  if command -v "$cmd" >/dev/null 2>&1 || [[ -x "$cmd" ]]; then return 0; fi
  need_packages "$pkg" >&2
}

# need_programs NAME...: build the named programs when they are not there yet.
need_programs() {
  local missing=0 p
  for p in "$@"; do [[ -x "$BIN/$p" ]] || missing=1; done
  if ((missing)); then
    need cmake cmake
    need g++ g++
    echo "Building $* in $BUILD_DIR" >&2
    cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release >&2
    cmake --build "$BUILD_DIR" -j2 --target "$@" >&2
  fi
}

# make_map WIDTH HEIGHT OUT [mapgen options...]: makes the map afresh, replacing
# one left at OUT by an earlier run.
make_map() {
  local w="$1" h="$2" out="$3"
  shift 3
  python3 "$ROOT/tools/mapgen/mapgen.py" --force --width "$w" --height "$h" "$@" "$out"
}

# make_random_png_map OUT: the random 220 x 220 map of the PNG figures, made
# afresh at OUT: every tile of every set, a tree of any type on 30 % of the
# cells (seed 18).
make_random_png_map() {
  python3 - "$1" <<'PY'
import random, sys
w = h = 220
rng = random.Random(18)
out = bytearray([w, 0, 0, 0, h, 0, 0, 0])
for _ in range(w * h):
    record = bytearray(23)
    record[0] = rng.randrange(256)             # tile index
    record[3] = rng.randrange(4)               # tile set
    record[5] = rng.randrange(255) if rng.random() < 0.3 else 255  # tree type
    out += record
open(sys.argv[1], "wb").write(out)
PY
}

# report JSON [LABEL NUM DEN LIMIT]...: prints the table of a hyperfine
# --export-json file, then for each check the ratio of the median times of
# commands NUM and DEN (counted from 1 in the table) and PASS when it is at
# most LIMIT (or, for a LIMIT written as ">=N", at least N).
# Returns 1 if any check fails.
report() {
  python3 - "$@" <<'PY'
import json, sys
path, *checks = sys.argv[1:]
with open(path) as f:
    results = json.load(f)["results"]
names = [r.get("name") or r["command"] for r in results]
print()
print("%-4s %10s %10s %10s %10s %10s %6s  %s" % ("#", "median ms", "mean ms", "stddev", "min ms", "max ms", "runs", "command"))
for k, r in enumerate(results, 1):
    times = r["times"]
    print("%-4d %10.3f %10.3f %10.3f %10.3f %10.3f %6d  %s" % (
        k, r["median"] * 1e3, r["mean"] * 1e3, (r["stddev"] or 0) * 1e3,
        r["min"] * 1e3, r["max"] * 1e3, len(times), r["command"]))
print()
failed = False
i = 0
while i < len(checks):
    label, num, den, limit = checks[i:i + 4]
    i += 4
    a, b = results[int(num) - 1]["median"], results[int(den) - 1]["median"]
    ratio = a / b
    if limit.startswith(">="):
        ok = ratio >= float(limit[2:])
        rule = "at least %s" % limit[2:]
    else:
        ok = ratio <= float(limit)
        rule = "at most %s" % limit
    failed |= not ok
    print("%-52s median ratio #%s / #%s = %8.3f   target %-12s %s" % (
        label, num, den, ratio, rule, "PASS" if ok else "FAIL"))
sys.exit(1 if failed else 0)
PY
}
