#!/usr/bin/env bash
# Installs the Debian packages it lacks, builds both programs (the release
# preset, build/release) and renders a map with each into out/, naming the
# pictures after the map (NAME is its file name without .map):
#   out/NAME-kelvane.bmp   the whole map at 16 x 16 pixels per cell, with trees
#   out/NAME-sorbenil.bmp  the minimap, one pixel per cell
#
#   tools/render_sample.sh [--png] [MAP]
#
# --png also has both programs write PNG pictures of the same map next to the
# BMP files (out/NAME-kelvane.png, out/NAME-sorbenil.png).
# MAP defaults to examples/sample.map, so NAME to sample. Earlier pictures of
# the same NAME (out/NAME-kelvane.* and out/NAME-sorbenil.*) are removed
# first, so that only this run's pictures stand there as a pair.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source tools/lib/packages.sh
source tools/lib/parallel.sh

png=0
map=examples/sample.map
for arg in "$@"; do
  case "$arg" in
    --png) png=1 ;;
    -h|--help) sed -n '2,/^set /p' "$0" | sed -n 's/^# \{0,1\}//p'; exit 0 ;;
    -*) echo "render_sample.sh: unknown option $arg" >&2; exit 2 ;;
    *) map="$arg" ;;
  esac
done
if [[ ! -f "$map" ]]; then
  echo "render_sample.sh: map file $map not found" >&2
  exit 1
fi

need_packages "${BUILD_PACKAGES[@]}"

cmake --preset release
cmake --build --preset release --target kelvane sorbenil

bin=build/release/bin
name=$(basename -- "$map")
name=${name%.map}
kelvane_out=out/$name-kelvane
sorbenil_out=out/$name-sorbenil
mkdir -p out
# A picture left by an earlier run (a PNG of another map of this name, say)
# must not stand beside this run's as if it belonged to them.
rm -f -- "$kelvane_out".* "$sorbenil_out".*
"$bin/kelvane" Y "$map" "$kelvane_out.bmp" 0 0 -1 -1
"$bin/sorbenil" "$map" "$sorbenil_out.bmp"

# width and height from the BMP header (bytes 18..25, little-endian)
size_of() {
  local w h
  w=$(od -An -t u4 -j 18 -N 4 "$1" | tr -d ' ')
  h=$(od -An -t d4 -j 22 -N 4 "$1" | tr -d ' ')
  echo "${w} x ${h#-}"
}

if ((png)); then
  "$bin/kelvane" Y "$map" "$kelvane_out.png" 0 0 -1 -1
  "$bin/sorbenil" "$map" "$sorbenil_out.png"
fi

echo
echo "Pictures of $map:"
echo "  $root/$kelvane_out.bmp   ($(size_of "$kelvane_out.bmp"), the whole map with trees)"
echo "  $root/$sorbenil_out.bmp  ($(size_of "$sorbenil_out.bmp"), the minimap)"
if ((png)); then
  echo "  $root/$kelvane_out.png and $root/$sorbenil_out.png (the same pictures as PNG)"
fi
