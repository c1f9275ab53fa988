#!/usr/bin/env bash
# Parallel runs: each program runs RUNS times (200 unless set), two at a time,
# on the same map into different outputs. Every run must exit 0, say nothing
# on standard error and write a picture byte for byte the same as the one a
# single run made beforehand; the map must stay as it was. Then 20 runs two at
# a time write to one and the same output: each replaces the picture whole, so
# the reference picture is what is left, with no scratch file beside it.
#
#   tests/parallel_runs.sh <bin folder> [map file]
#
# The map defaults to the 200 x 200 sample; Kelvane draws a 60 x 60 region of
# it with trees, Sorbenil the whole minimap.
set -euo pipefail

if (($# < 1)) || [[ ! -x $1/kelvane || ! -x $1/sorbenil ]]; then
  echo "usage: $0 <bin folder holding kelvane and sorbenil> [map file]" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
map=$(realpath "${2:-$(dirname "$0")/../examples/sample.map}")
runs=${RUNS:-200}
limit=60  # seconds a single run may take

work=$(mktemp -d "${TMPDIR:-/tmp}/parallel-runs-XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$map" "$work/map-before"

# One run: its status, its standard error and whether its picture matches.
run_one() {
  local program=$1 i=$2
  shift 2
  local out=$work/$program-$i.bmp status=0
  timeout "$limit" "$bin/$program" "${@//@OUT@/$out}" 2>"$work/$program-$i.err" </dev/null || status=$?
  echo "$status" >"$work/$program-$i.status"
  if [[ $status == 0 ]] && cmp -s "$work/$program-reference.bmp" "$out"; then
    rm -f "$out"
  else
    touch "$work/$program-$i.differs"
  fi
}
# One of the runs that share an output.
run_shared() {
  local program=$1 out=$2 status=0
  shift 2
  timeout "$limit" "$bin/$program" "${@//@OUT@/$out}" 2>>"$work/shared-$program.err" </dev/null || status=$?
  echo "$status" >>"$work/shared-$program.status"
}
export -f run_one run_shared
export work bin limit

failed=0
check() {
  local program=$1
  shift
  local reference=$work/$program-reference.bmp
  if ! timeout "$limit" "$bin/$program" "${@//@OUT@/$reference}" </dev/null; then
    echo "$program: the reference run failed" >&2
    failed=1
    return
  fi
  local started
  started=$(date +%s.%N)
  seq 1 "$runs" | xargs -P 2 -I{} bash -c 'run_one "$@"' _ "$program" {} "$@"
  local elapsed
  elapsed=$(echo "$(date +%s.%N) $started" | awk '{printf "%.1f", $1 - $2}')

  local bad=0 noisy=0 differ=0
  for ((i = 1; i <= runs; i++)); do
    [[ $(cat "$work/$program-$i.status") == 0 ]] || bad=$((bad + 1))
    [[ -s $work/$program-$i.err ]] && noisy=$((noisy + 1))
    [[ -e $work/$program-$i.differs ]] && differ=$((differ + 1))
  done
  echo "$program: $runs runs two at a time in ${elapsed} s; $((runs - bad)) exited 0, $((runs - differ)) pictures identical to the reference ($(stat -c %s "$reference") bytes), $noisy wrote to standard error"
  if ((bad || noisy || differ)); then
    failed=1
    for ((i = 1; i <= runs; i++)); do
      if [[ -e $work/$program-$i.differs || -s $work/$program-$i.err ]]; then
        echo "  run $i: status $(cat "$work/$program-$i.status"): $(head -c 300 "$work/$program-$i.err")" >&2
      fi
    done | head -20 >&2
  fi

  local folder=$work/shared-$program
  mkdir "$folder"
  seq 1 20 | xargs -P 2 -I{} bash -c 'run_shared "$@"' _ "$program" "$folder/out.bmp" "$@"
  local statuses entries
  statuses=$(sort -u "$work/shared-$program.status" | tr '\n' ' ')
  entries=$(ls -A "$folder" | tr '\n' ' ')
  if [[ $statuses != "0 " || -s $work/shared-$program.err || $entries != "out.bmp " ]] ||
    ! cmp -s "$reference" "$folder/out.bmp"; then
    echo "$program: runs sharing one output: statuses $statuses; folder holds $entries" >&2
    head -c 600 "$work/shared-$program.err" >&2
    failed=1
  else
    echo "$program: 20 runs two at a time into one output left the reference picture and nothing else"
  fi
}

check kelvane Y "$map" @OUT@ 70 70 129 129
check sorbenil "$map" @OUT@

if ! cmp -s "$map" "$work/map-before"; then
  echo "the map file changed" >&2
  failed=1
fi
exit "$failed"
