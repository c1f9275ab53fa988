#!/usr/bin/env bash
# The pictures at other sizes on the largest map, 220 x 220 cells with trees
# on 30 % of the drawn cells, side by side in one hyperfine run each:
#
#   kelvane --tilesize 8, BMP / the same run at 16 pixels, BMP   at most 1.0
#   kelvane --tilesize 8, PNG / the same run at 16 pixels, PNG   at most 1.0
#   kelvane --tilesize 64, BMP (589 MB) / write_floor of as many bytes      at most 1.2
#   sorbenil --tilesize 16, BMP / write_floor of as many bytes              at most 1.2
#
# and the peak memory (maximum resident set size) of the --tilesize 64 run:
# at most 24 MB, as both pictures are made and written a few bands at a time.
#
#   bench/sizes.sh [RUNS [LARGE_RUNS]]   (default 30 and 8; LARGE_RUNS for the 589 MB pictures)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
runs="${1:-30}"
large_runs="${2:-8}"

need hyperfine hyperfine
need /usr/bin/time time
need_programs kelvane sorbenil write_floor

map="$BENCH_DIR/map220.map"
make_map 220 220 "$map" --seed 3 --tree-fraction 0.3
echo "Folder: $BENCH_DIR ($(df -T "$BENCH_DIR" | awk 'NR==2 {print $2}'))"

"$BIN/kelvane" --tilesize 64 Y "$map" "$BENCH_DIR/k64.bmp" 0 0 -1 -1
bytes64=$(stat -c %s "$BENCH_DIR/k64.bmp")
"$BIN/sorbenil" --tilesize 16 "$map" "$BENCH_DIR/s16.bmp"
bytes16=$(stat -c %s "$BENCH_DIR/s16.bmp")
echo "kelvane --tilesize 64: $bytes64 bytes; sorbenil --tilesize 16: $bytes16 bytes"

json1="$BENCH_DIR/sizes_half.json"
hyperfine -N --warmup 3 --runs "$runs" --export-json "$json1" \
  -n "kelvane --tilesize 8 Y, BMP" "$BIN/kelvane --tilesize 8 Y $map $BENCH_DIR/k8.bmp 0 0 -1 -1" \
  -n "kelvane Y, BMP" "$BIN/kelvane Y $map $BENCH_DIR/k16.bmp 0 0 -1 -1" \
  -n "kelvane --tilesize 8 Y, PNG" "$BIN/kelvane --tilesize 8 Y $map $BENCH_DIR/k8.png 0 0 -1 -1" \
  -n "kelvane Y, PNG" "$BIN/kelvane Y $map $BENCH_DIR/k16.png 0 0 -1 -1"

json2="$BENCH_DIR/sizes_large.json"
hyperfine -N --warmup 1 --runs "$large_runs" --export-json "$json2" \
  -n "kelvane --tilesize 64 Y, BMP" "$BIN/kelvane --tilesize 64 Y $map $BENCH_DIR/k64.bmp 0 0 -1 -1" \
  -n "write_floor $bytes64 bytes" "$BIN/write_floor $BENCH_DIR/f64.bmp $bytes64"
rm -f "$BENCH_DIR/k64.bmp" "$BENCH_DIR/f64.bmp"

json3="$BENCH_DIR/sizes_minimap.json"
hyperfine -N --warmup 3 --runs "$runs" --export-json "$json3" \
  -n "sorbenil --tilesize 16, BMP" "$BIN/sorbenil --tilesize 16 $map $BENCH_DIR/s16.bmp" \
  -n "write_floor $bytes16 bytes" "$BIN/write_floor $BENCH_DIR/f16.bmp $bytes16"

status=0
echo
echo "== kelvane --tilesize 8 against the same run at 16 pixels"
report "$json1" "--tilesize 8 / 16 pixels, BMP" 1 2 1.0 \
                "--tilesize 8 / 16 pixels, PNG" 3 4 1.0 || status=1
echo
echo "== kelvane --tilesize 64 against write_floor"
report "$json2" "--tilesize 64, BMP / write_floor" 1 2 1.2 || status=1
echo
echo "== sorbenil --tilesize 16 against write_floor"
report "$json3" "sorbenil --tilesize 16 / write_floor" 1 2 1.2 || status=1

echo
echo "== peak memory, kelvane --tilesize 64 Y 220 x 220 whole region (3 runs)"
peak=0
for _ in 1 2 3; do
  /usr/bin/time -f "%M" -o "$BENCH_DIR/peak.txt" \
    "$BIN/kelvane" --tilesize 64 Y "$map" "$BENCH_DIR/k64.bmp" 0 0 -1 -1
  kb=$(tail -n 1 "$BENCH_DIR/peak.txt")
  ((kb > peak)) && peak=$kb
done
rm -f "$BENCH_DIR/k64.bmp"
python3 - "$peak" "$bytes64" <<'PY' || status=1
import sys
peak_kb, picture = map(int, sys.argv[1:])
peak = peak_kb * 1024
limit = 24 * 10**6
print("peak resident set size %d KiB = %.1f MB, %.4f x the picture's %d bytes"
      % (peak_kb, peak / 1e6, peak / picture, picture))
ok = peak <= limit
print("%-52s %.3f of the limit of 24 MB   %s" % ("peak memory / limit", peak / limit, "PASS" if ok else "FAIL"))
sys.exit(0 if ok else 1)
PY
exit $status
