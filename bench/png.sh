#!/usr/bin/env bash
# kelvane's own PNG (an output name ending in .png) on two maps: the bundled
# examples/sample.map (200 x 200) and a random 220 x 220 map using every tile
# of every set and every tree type (trees on 30 % of the cells, seed 18).
# For each map, whole region with trees (kelvane Y ... 0 0 -1 -1), it prints
# the sizes and median times of
#
#   kelvane's BMP of the picture, for scale
#   ImageMagick's convert in.bmp out.png, its defaults
#   bench/png_reference.cpp: reads that BMP, writes PNG with zlib level 1,
#     filter None, one thread (the plain library call)
#   kelvane's PNG
#   bench/write_floor.cpp: removes its file, creates it and writes the BMP's
#     number of bytes from one 336 KB buffer (what a banded writer costs at
#     the least)
#
# and checks, on both maps:
#
#   size of kelvane's PNG / size of convert's PNG           at most 0.6
#   time of kelvane's PNG / time of png_reference            at most 0.6
#   peak resident memory of kelvane's PNG of the random map  at most 16 MB
#
# The PNG run against the BMP run, and the BMP runs (N and Y) against the
# write floor, are shown as well; the floor ratios of the random map are set
# against their targets (N at most 1.5, Y at most 2.0) for information only.
# The times of one map come from one hyperfine run with every command side by
# side; convert's (seconds a run) from a shorter one of its own.
#
#   bench/png.sh [RUNS [CONVERT_RUNS]]   (default 10 and 3)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
runs="${1:-10}"
convert_runs="${2:-3}"

need hyperfine hyperfine
need /usr/bin/time time
need convert imagemagick
need pngcheck pngcheck
need_packages zlib1g-dev >&2
need_programs kelvane png_reference write_floor
# ImageMagick's own program, not whatever else answers to the name first.
convert_bin=$(command -v /usr/bin/convert || command -v convert)

random_map="$BENCH_DIR/random220.map"
make_random_png_map "$random_map"

status=0
maps=("sample:$ROOT/examples/sample.map" "random:$random_map")
for entry in "${maps[@]}"; do
  name=${entry%%:*}
  map=${entry#*:}
  dir="$BENCH_DIR/$name"
  mkdir -p "$dir"
  bmp="$dir/kelvane.bmp"
  "$BIN/kelvane" Y "$map" "$bmp" 0 0 -1 -1
  "$BIN/kelvane" Y "$map" "$dir/kelvane.png" 0 0 -1 -1
  "$convert_bin" "$bmp" "$dir/convert.png"
  "$BIN/png_reference" "$bmp" "$dir/reference.png"
  bytes=$(stat -c %s "$bmp")
  # The sizes now: the timed runs below remove the PNG files before each run.
  for f in kelvane.bmp convert.png reference.png kelvane.png; do
    echo "$f $(stat -c %s "$dir/$f")"
  done >"$dir/sizes.txt"
  pngcheck -q "$dir/kelvane.png" "$dir/convert.png" "$dir/reference.png" || status=1
  python3 - "$dir/kelvane.png" "$dir/reference.png" "$bmp" <<'PY' || status=1
import struct, sys, zlib
def rows(path):
    data, at, idat = open(path, "rb").read(), 8, b""
    while at < len(data):
        n, kind = struct.unpack_from(">I4s", data, at)
        if kind == b"IDAT":
            idat += data[at + 8:at + 8 + n]
        at += 12 + n
    return zlib.decompress(idat)
ours, reference = rows(sys.argv[1]), rows(sys.argv[2])
if ours != reference:
    sys.exit("%s: the pixels differ from the reference encoder's" % sys.argv[1])
PY
  # PNG outputs are removed before each run, so that no run finds an old one.
  hyperfine -N --warmup 2 --runs "$runs" --export-json "$dir/times.json" \
    --prepare "rm -f $dir/kelvane.png $dir/reference.png" \
    -n "kelvane PNG" "$BIN/kelvane Y $map $dir/kelvane.png 0 0 -1 -1" \
    -n "png_reference" "$BIN/png_reference $bmp $dir/reference.png" \
    -n "kelvane BMP" "$BIN/kelvane Y $map $bmp 0 0 -1 -1" \
    -n "kelvane BMP N" "$BIN/kelvane N $map $dir/kelvane-n.bmp 0 0 -1 -1" \
    -n "write floor" "$BIN/write_floor $dir/floor.bmp $bytes" >&2
  hyperfine -N --runs "$convert_runs" --export-json "$dir/convert.json" \
    --prepare "rm -f $dir/convert.png" \
    -n "convert" "$convert_bin $bmp $dir/convert.png" >&2
done

peak=0
for _ in 1 2 3 4 5; do
  rm -f "$BENCH_DIR/random/peak.png"
  /usr/bin/time -f "%M" -o "$BENCH_DIR/peak.txt" \
    "$BIN/kelvane" Y "$random_map" "$BENCH_DIR/random/peak.png" 0 0 -1 -1
  kb=$(tail -n 1 "$BENCH_DIR/peak.txt")
  ((kb > peak)) && peak=$kb
done

python3 - "$BENCH_DIR" "$peak" <<'PY' || status=1
import json, os, sys
root, peak_kb = sys.argv[1], int(sys.argv[2])
def load(path):
    return {r["command"] if not r.get("name") else r["name"]: r
            for r in json.load(open(path))["results"]}
maps = {}
for name in ("sample", "random"):
    d = os.path.join(root, name)
    t = load(os.path.join(d, "times.json"))
    t.update(load(os.path.join(d, "convert.json")))
    sizes = dict(line.split() for line in open(os.path.join(d, "sizes.txt")))
    size = lambda f: int(sizes[f])
    maps[name] = {"t": {k: v["median"] for k, v in t.items()},
                  "s": {"bmp": size("kelvane.bmp"), "convert": size("convert.png"),
                        "reference": size("reference.png"), "png": size("kelvane.png")}}
def cell(m, s, t):
    return "%.1f MB, %s" % (m["s"][s] / 1e6, ("%.0f ms" % (m["t"][t] * 1e3)) if m["t"][t] < 1
                           else "%.2f s" % m["t"][t])
rows = [("kelvane's BMP, for scale", "bmp", "kelvane BMP"),
        ("ImageMagick `convert in.bmp out.png` (defaults)", "convert", "convert"),
        ("zlib level 1, filter None, one thread (bench/png_reference)", "reference",
         "png_reference"),
        ("kelvane's PNG", "png", "kelvane PNG")]
print()
print("| encoder | sample map | random 220 x 220 |")
print("|---|---|---|")
for label, s, t in rows:
    print("| %s | %s | %s |" % (label, cell(maps["sample"], s, t), cell(maps["random"], s, t)))
print("| write floor (the BMP's bytes from one 336 KB buffer) | %.0f ms | %.0f ms |"
      % (maps["sample"]["t"]["write floor"] * 1e3, maps["random"]["t"]["write floor"] * 1e3))
print("| kelvane N, BMP | %.0f ms | %.0f ms |"
      % (maps["sample"]["t"]["kelvane BMP N"] * 1e3, maps["random"]["t"]["kelvane BMP N"] * 1e3))
print()
failed = False
def check(label, ratio, limit, counts=True):
    global failed
    ok = ratio <= limit
    if counts:
        failed |= not ok
    print("%-58s %7.3f   target at most %-4s %s" % (label, ratio, limit,
          ("PASS" if ok else "FAIL") + ("" if counts else " (information)")))
for name in ("sample", "random"):
    m = maps[name]
    check("%s: size, kelvane PNG / convert PNG" % name, m["s"]["png"] / m["s"]["convert"], 0.6)
    check("%s: time, kelvane PNG / png_reference" % name,
          m["t"]["kelvane PNG"] / m["t"]["png_reference"], 0.6)
for name in ("sample", "random"):
    m = maps[name]
    print("%-58s %7.3f" % ("%s: time, kelvane PNG / kelvane BMP" % name,
                           m["t"]["kelvane PNG"] / m["t"]["kelvane BMP"]))
    print("%-58s %7.3f" % ("%s: size, kelvane PNG / zlib level 1" % name,
                           m["s"]["png"] / m["s"]["reference"]))
for name in ("sample", "random"):
    m = maps[name]
    for run, limit in (("kelvane BMP N", 1.5), ("kelvane BMP", 2.0)):
        label = "%s: time, %s / write floor" % (name, run.replace("kelvane BMP", "kelvane Y")
                                                .replace("Y N", "N"))
        if name == "random":
            check(label, m["t"][run] / m["t"]["write floor"], limit, counts=False)
        else:
            print("%-58s %7.3f" % (label, m["t"][run] / m["t"]["write floor"]))
peak = peak_kb * 1024
check("random: peak resident memory of kelvane PNG / 16 MB", peak / 16e6, 1.0)
print("  (%d KiB, the largest of 5 runs)" % peak_kb)
sys.exit(1 if failed else 0)
PY
exit $status
