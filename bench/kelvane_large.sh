#!/usr/bin/env bash
# kelvane on the largest map, 220 x 220 cells with trees on 30 % of the drawn
# cells: the whole region, a 3504 x 3504 picture of 36.8 MB, is mostly the cost
# of writing its bytes.  Side by side in one hyperfine run each:
#
#   with trees     / dd writing as many bytes to the same folder   at most 2.5
#   without trees  / the same dd                                   at most 2
#   a 3 x 3 map    / /bin/true (the start-up cost)                 at most 10
#
# and the peak memory (maximum resident set size) of the run with trees
# against 1.5 x the picture's size plus the built-in images (the size of the
# embedded form stream, assets/kelvane-form.bin in the build folder).
#
#   bench/kelvane_large.sh [LARGE_RUNS [SMALL_RUNS]]   (default 40 and 400)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
large_runs="${1:-40}"
small_runs="${2:-400}"

need hyperfine hyperfine
need /usr/bin/time time
need_programs kelvane

big="$BENCH_DIR/map220.map"
small="$BENCH_DIR/map3.map"
make_map 220 220 "$big" --seed 3 --tree-fraction 0.3
make_map 3 3 "$small" --seed 3 --tree-fraction 1
picture="$BENCH_DIR/kelvane.bmp"

"$BIN/kelvane" Y "$big" "$picture" 0 0 -1 -1
bytes=$(stat -c %s "$picture")
trees=$(python3 -c '
import sys
d = open(sys.argv[1], "rb").read(); w, h = d[0], d[4]
print(sum(d[8 + 23 * k + 5] != 255 for k in range(w * h)))' "$big")
echo "Picture: $bytes bytes; map: 220 x 220, $trees of the 219 x 219 drawn cells with a tree"
echo "Folder: $BENCH_DIR ($(df -T "$BENCH_DIR" | awk 'NR==2 {print $2}'))"

json1="$BENCH_DIR/kelvane_large.json"
hyperfine -N --warmup 3 --runs "$large_runs" --export-json "$json1" \
  -n "kelvane Y 220x220, whole region" "$BIN/kelvane Y $big $picture 0 0 -1 -1" \
  -n "kelvane N 220x220, whole region" "$BIN/kelvane N $big $picture 0 0 -1 -1" \
  -n "dd $bytes bytes" "dd if=/dev/zero of=$BENCH_DIR/dd.bmp bs=1M count=$bytes iflag=count_bytes status=none"

json2="$BENCH_DIR/kelvane_small.json"
hyperfine -N --warmup 30 --runs "$small_runs" --export-json "$json2" \
  -n "kelvane Y 3x3" "$BIN/kelvane Y $small $BENCH_DIR/small.bmp 0 0 -1 -1" \
  -n "/bin/true" "/bin/true"

status=0
echo
echo "== 220 x 220, whole region, against dd"
report "$json1" "with trees (30 % of cells) / dd" 1 3 2.5 \
                "without trees / dd" 2 3 2 || status=1
echo
echo "== 3 x 3 map, against /bin/true"
report "$json2" "kelvane 3 x 3 / /bin/true" 1 2 10 || status=1

echo
echo "== peak memory, kelvane Y 220 x 220 whole region (5 runs)"
form="$BUILD_DIR/assets/kelvane-form.bin"
peak=0
for _ in 1 2 3 4 5; do
  kb=$(/usr/bin/time -v "$BIN/kelvane" Y "$big" "$picture" 0 0 -1 -1 2>&1 >/dev/null |
       awk -F': ' '/Maximum resident set size/ {print $2}')
  ((kb > peak)) && peak=$kb
done
python3 - "$peak" "$bytes" "$(stat -c %s "$form")" <<'PY' || status=1
import sys
peak_kb, picture, images = map(int, sys.argv[1:])
peak = peak_kb * 1024
limit = 1.5 * picture + images
print("picture %d bytes, built-in images %d bytes: limit 1.5 x picture + images = %d bytes (%.1f MiB)"
      % (picture, images, limit, limit / 2**20))
print("peak resident set size %d KiB = %d bytes (%.1f MiB) = %.3f x picture"
      % (peak_kb, peak, peak / 2**20, peak / picture))
ok = peak <= limit
print("%-52s %.3f of the limit   %s" % ("peak memory / limit", peak / limit, "PASS" if ok else "FAIL"))
sys.exit(0 if ok else 1)
PY
exit $status
