#!/usr/bin/env bash
# The PNG rows of the limits table: kelvane Y writing PNG of the whole map,
# on examples/sample.map and on a random 220 x 220 map of every tile and
# tree type (trees on 30 % of the cells, seed 18), each against the same run
# writing BMP, timed side by side on all processors and on two of them
# (taskset -c 0,1); and the PNG's size against libdeflate level 6 on the
# PNG's own scanlines (bench/png_libdeflate.cpp, Debian's libdeflate-dev).
#
#   run                                  reference            target
#   PNG, all processors                  the same run to BMP  at most 3 x
#   PNG, two processors                  the same run to BMP  at most 6 x
#   PNG size                             libdeflate-6         at most 1 x
#
# Sourced (bench/limits.sh does), it defines png_rows; run alone, it prints
# the rows and exits 1 when a target is missed.
#
#   png_rows [RUNS]                      (default 10)
#   bash bench/limits_png.sh [RUNS]

# png_rows [RUNS]: prints one table row for each figure and returns 1 when
# any misses its target.
png_rows() {
  local runs="${1:-10}" status=0
  need hyperfine hyperfine
  need taskset util-linux
  # The size reference: png_libdeflate is built only where libdeflate's
  # headers are, so a build made before they were installed is configured
  # again to find them.
  need_packages libdeflate-dev
  if [[ ! -x "$BIN/png_libdeflate" ]]; then
    cmake -S "$ROOT" -B "$BUILD_DIR" >&2
    cmake --build "$BUILD_DIR" -j2 --target png_libdeflate >&2
  fi
  need_programs kelvane png_libdeflate
  local dir="$BENCH_DIR/png-limits"
  mkdir -p "$dir"
  make_random_png_map "$dir/random220.map"
  local entry name map cores prefix
  for entry in "sample:$ROOT/examples/sample.map" "random:$dir/random220.map"; do
    name=${entry%%:*}
    map=${entry#*:}
    "$BIN/kelvane" Y "$map" "$dir/$name.bmp" 0 0 -1 -1
    "$BIN/kelvane" Y "$map" "$dir/$name.png" 0 0 -1 -1
    # Called where a failing command does not stop the script, so each
    # says so itself.
    if ! "$BIN/png_libdeflate" "$dir/$name.bmp" "$dir/$name-libdeflate.png"; then
      echo "png_libdeflate failed on $name.bmp" >&2
      return 1
    fi
    echo "$(stat -c %s "$dir/$name.png") $(stat -c %s "$dir/$name-libdeflate.png")" \
      >"$dir/$name-sizes.txt"
    for cores in all two; do
      prefix=""
      [[ $cores == two ]] && prefix="taskset -c 0,1 "
      # The PNG run and its BMP run side by side in one hyperfine run, so
      # that both see the same load; compared on their medians.
      hyperfine -N --warmup 2 --runs "$runs" --export-json "$dir/$name-$cores.json" \
        --prepare "rm -f $dir/$name-t.png $dir/$name-t.bmp" \
        -n "png" "${prefix}$BIN/kelvane Y $map $dir/$name-t.png 0 0 -1 -1" \
        -n "bmp" "${prefix}$BIN/kelvane Y $map $dir/$name-t.bmp 0 0 -1 -1" >&2
    done
  done
  python3 - "$dir" <<'PY' || status=1
import json, os, sys
d = sys.argv[1]
failed = False
def median(path, name):
    return next(r["median"] for r in json.load(open(path))["results"] if (r.get("name") or r["command"]) == name)
def row(run, reference, target, ratio, detail):
    global failed
    ok = ratio <= target
    failed |= not ok
    print("| %s | %s | at most %g x | %.3f x (%s) | %s |"
          % (run, reference, target, ratio, detail, "PASS" if ok else "FAIL"))
for name, label in (("sample", "sample map"), ("random", "random 220 x 220 map")):
    for cores, target in (("all", 3), ("two", 6)):
        path = os.path.join(d, "%s-%s.json" % (name, cores))
        png, bmp = median(path, "png"), median(path, "bmp")
        where = "all processors" if cores == "all" else "2 processors (taskset -c 0,1)"
        row("kelvane Y, %s, PNG, %s" % (label, where), "the same run to BMP", target, png / bmp,
            "%.1f ms / %.1f ms" % (png * 1e3, bmp * 1e3))
    ours, reference = map(int, open(os.path.join(d, name + "-sizes.txt")).read().split())
    row("kelvane Y, %s, PNG size" % label, "libdeflate-6 on the same scanlines", 1,
        ours / reference, "%d / %d bytes" % (ours, reference))
sys.exit(1 if failed else 0)
PY
  return $status
}

if [[ "${BASH_SOURCE[0]}" == "$0" ]]; then
  source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
  echo "| run | reference | target | measured | |"
  echo "|---|---|---|---|---|"
  png_rows "${1:-10}"
fi
