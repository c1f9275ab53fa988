#!/usr/bin/env bash
# Each path is walked once, and every later step acts on what the walk holds:
# under strace, no system call of a run is given the whole map or output path
# (the paths are walked name by name from open folders), and the map's last
# name is opened by name exactly once. Each program runs with the paths
# absolute and relative, with and without an old picture to clear.
#
#   tests/lookups_posix.sh <bin folder>
#
# Exits 77 (skipped) where strace is missing or may not trace.
set -euo pipefail

if (($# < 1)) || [[ ! -x $1/kelvane || ! -x $1/sorbenil ]]; then
  echo "usage: $0 <bin folder holding kelvane and sorbenil>" >&2
  exit 2
fi
bin=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/lookups-XXXXXX")
trap 'rm -rf "$work"' EXIT

if ! command -v strace >/dev/null || ! strace -qq -o "$work/probe" true 2>/dev/null; then
  echo "strace is missing or may not trace here; skipped"
  exit 77
fi

mkdir "$work/maps" "$work/pictures"
# A 4 x 3 map: its header, then twelve records of zeros.
{
  printf '\004\000\000\000\003\000\000\000'
  head -c $((23 * 12)) /dev/zero
} >"$work/maps/lookup.map"

failures=0
check() {
  local what=$1 map=$2 out=$3
  shift 3
  strace -f -qq -e trace=%file -o "$work/trace" "$@" 2>"$work/stderr" ||
    { echo "FAIL $what: the run failed: $(cat "$work/stderr")"; failures=$((failures + 1)); return; }
  grep -v 'execve(' "$work/trace" >"$work/calls" || true
  local whole
  whole=$(grep -cF -e "\"$map\"" -e "\"$out\"" "$work/calls" || true)
  local opened
  opened=$(grep -cF '"lookup.map"' "$work/calls" || true)
  if ((whole != 0)); then
    echo "FAIL $what: $whole calls were given a whole path:"
    grep -F -e "\"$map\"" -e "\"$out\"" "$work/calls"
    failures=$((failures + 1))
  elif ((opened != 1)); then
    echo "FAIL $what: the map's last name was looked up $opened times, not once:"
    grep -F '"lookup.map"' "$work/calls"
    failures=$((failures + 1))
  else
    echo "ok   $what"
  fi
}

for spelling in absolute relative; do
  if [[ $spelling == absolute ]]; then
    map=$work/maps/lookup.map out=$work/pictures/shot.bmp
  else
    map=maps/lookup.map out=pictures/shot.bmp
  fi
  cd "$work"
  for old in "no old picture" "an old picture"; do
    [[ $old == "no old picture" ]] && rm -f "$work/pictures/shot.bmp"
    check "sorbenil, $spelling paths, $old" "$map" "$out" "$bin/sorbenil" "$map" "$out"
    [[ $old == "no old picture" ]] && rm -f "$work/pictures/shot.bmp"
    check "kelvane, $spelling paths, $old" "$map" "$out" "$bin/kelvane" N "$map" "$out" 0 0 -1 -1
  done
done
exit $((failures != 0))
