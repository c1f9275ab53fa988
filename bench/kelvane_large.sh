#!/usr/bin/env bash
# kelvane on the largest map, 220 x 220 cells with trees on 30 % of the drawn
# cells: the whole region, a 3504 x 3504 picture of 36.8 MB, is mostly the cost
# of writing its bytes.  Side by side in one hyperfine run each:
#
#   with trees     / dd writing as many bytes to the same folder   at most 1.3
#   without trees  / the same dd                                   at most 1.0
#   with trees after 3 s idle / dd after 3 s idle                  at most 1.5
#   a 3 x 3 map    / /bin/true (the start-up cost)                 at most 10
#
# and the peak memory (maximum resident set size) of the run with trees: at
# most 12 MB, with its page faults, as the picture is drawn and written a few bands at a time.
#
# The idle case matters because a machine that has been idle for a while
# (a virtual machine hands idle memory back to its host) must fetch every
# fresh page again: a run that touches few pages stays fast.
#
#   bench/kelvane_large.sh [LARGE_RUNS [SMALL_RUNS [IDLE_RUNS]]]   (default 40, 400 and 10)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
large_runs="${1:-40}"
small_runs="${2:-400}"
idle_runs="${3:-10}"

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

json3="$BENCH_DIR/kelvane_idle.json"
hyperfine -N --prepare "sleep 3" --runs "$idle_runs" --export-json "$json3" \
  -n "kelvane Y 220x220 after 3 s idle" "$BIN/kelvane Y $big $picture 0 0 -1 -1" \
  -n "dd $bytes bytes after 3 s idle" "dd if=/dev/zero of=$BENCH_DIR/dd.bmp bs=1M count=$bytes iflag=count_bytes status=none"

status=0
echo
echo "== 220 x 220, whole region, against dd"
report "$json1" "with trees (30 % of cells) / dd" 1 3 1.3 \
                "without trees / dd" 2 3 1.0 || status=1
echo
echo "== 220 x 220 with trees after 3 s idle, against dd after 3 s idle"
report "$json3" "with trees after idle / dd after idle" 1 2 1.5 || status=1
echo
echo "== 3 x 3 map, against /bin/true"
report "$json2" "kelvane 3 x 3 / /bin/true" 1 2 10 || status=1

echo
echo "== peak memory and page faults, kelvane Y 220 x 220 whole region (5 runs)"
peak=0
faults=0
for _ in 1 2 3 4 5; do
  /usr/bin/time -f "%M %R" -o "$BENCH_DIR/peak.txt" "$BIN/kelvane" Y "$big" "$picture" 0 0 -1 -1
  read -r kb minor < <(tail -n 1 "$BENCH_DIR/peak.txt")
  ((kb > peak)) && peak=$kb
  ((minor > faults)) && faults=$minor
done
# On a virtual machine each fault of a fresh 4 KB page is dear; a run that
# takes its memory in huge pages makes a few dozen.
echo "most page faults of a run: $faults"
python3 - "$peak" "$bytes" <<'PY' || status=1
import sys
peak_kb, picture = map(int, sys.argv[1:])
peak = peak_kb * 1024
limit = 12 * 10**6
print("peak resident set size %d KiB = %d bytes (%.1f MB), %.3f x the picture's %d bytes"
      % (peak_kb, peak, peak / 1e6, peak / picture, picture))
ok = peak <= limit
print("%-52s %.3f of the limit of 12 MB   %s" % ("peak memory / limit", peak / limit, "PASS" if ok else "FAIL"))
sys.exit(0 if ok else 1)
PY
exit $status
