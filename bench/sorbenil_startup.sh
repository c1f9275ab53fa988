#!/usr/bin/env bash
# sorbenil on a 220 x 220 map (a 219 x 219 picture) against /bin/true, side by
# side in one hyperfine run: the whole run should cost little more than
# starting a process.  Target: median ratio at most 5.
#
#   bench/sorbenil_startup.sh [RUNS]      (default 500 runs of each)
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
runs="${1:-500}"

need hyperfine hyperfine
need_programs sorbenil

map="$BENCH_DIR/map220.map"
make_map 220 220 "$map" --seed 3 --tree-fraction 0.3

json="$BENCH_DIR/sorbenil_startup.json"
hyperfine -N --warmup 50 --runs "$runs" --export-json "$json" \
  -n "sorbenil 220x220" "$BIN/sorbenil $map $BENCH_DIR/minimap.bmp" \
  -n "/bin/true" "/bin/true"

report "$json" "sorbenil 220 x 220 map / /bin/true" 1 2 5
