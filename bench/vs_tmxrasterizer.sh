#!/usr/bin/env bash
# kelvane against a general tile-map rasterizer drawing the same map with the
# same tiles: Tiled's tmxrasterizer (Debian package tiled, run offscreen).
#
# The 220 x 220 map is converted to TMX: a tileset image of our four tile sets
# (1024 tiles of 16 x 16 in 32 columns, made from the XPM files under
# assets/tiles) and one CSV tile layer of 219 x 219 cells, gid = 1 + set x 256
# + index; no trees.  Both pictures are checked to have identical pixels, then
# timed side by side in one hyperfine run:
#
#   tmxrasterizer writing PNG (its usual output) / kelvane N ... 0 0 -1 -1
#                                                        target at least 10
#   tmxrasterizer writing BMP, the same format as kelvane's, is timed and
#   checked as well and reported for information.
#
#   bench/vs_tmxrasterizer.sh [RUNS]     (default 10 runs of each)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
runs="${1:-10}"

need hyperfine hyperfine
need tmxrasterizer tiled
need_programs kelvane
export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR="$BENCH_DIR/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

tools="$ROOT/bench/tmx/tmxtools.py"
map="$BENCH_DIR/map220.map"
make_map 220 220 "$map" --seed 3
python3 "$tools" tileset "$ROOT/assets/tiles" "$BENCH_DIR/tiles.png"
python3 "$tools" tmx "$map" "$BENCH_DIR/tiles.png" "$BENCH_DIR/map220.tmx"

kelvane_out="$BENCH_DIR/kelvane.bmp"
tmx_png="$BENCH_DIR/tmxrasterizer.png"
tmx_bmp="$BENCH_DIR/tmxrasterizer.bmp"
"$BIN/kelvane" N "$map" "$kelvane_out" 0 0 -1 -1
tmxrasterizer "$BENCH_DIR/map220.tmx" "$tmx_png"
tmxrasterizer "$BENCH_DIR/map220.tmx" "$tmx_bmp"

status=0
echo "== identical pixels"
python3 "$tools" compare "$tmx_png" "$kelvane_out" || status=1
python3 "$tools" compare "$tmx_bmp" "$kelvane_out" || status=1

json="$BENCH_DIR/vs_tmxrasterizer.json"
hyperfine -N --warmup 1 --runs "$runs" --export-json "$json" \
  -n "kelvane N 220x220, whole region (BMP)" "$BIN/kelvane N $map $kelvane_out 0 0 -1 -1" \
  -n "tmxrasterizer 219x219 tiles (PNG)" "tmxrasterizer $BENCH_DIR/map220.tmx $tmx_png" \
  -n "tmxrasterizer 219x219 tiles (BMP)" "tmxrasterizer $BENCH_DIR/map220.tmx $tmx_bmp"

echo
echo "== speed (target: kelvane at least 10 times faster)"
report "$json" "tmxrasterizer PNG / kelvane" 2 1 ">=10" || status=1
report "$json" "tmxrasterizer BMP / kelvane (information)" 3 1 ">=10" >/dev/null &&
  bmp_verdict=PASS || bmp_verdict=FAIL
python3 - "$json" "$bmp_verdict" <<'PY'
import json, sys
r = json.load(open(sys.argv[1]))["results"]
print("%-52s median ratio #3 / #1 = %8.3f   (same output format; %s against 10)"
      % ("tmxrasterizer BMP / kelvane (information)", r[2]["median"] / r[0]["median"], sys.argv[2]))
PY
exit $status
