#!/usr/bin/env bash
# Installs the Debian packages it lacks, builds both programs (the release
# preset, build/release) and renders the sample map with each into out/:
#   out/sample-kelvane.bmp   the whole map at 16 x 16 pixels per cell, with trees
#   out/sample-sorbenil.bmp  the minimap, one pixel per cell
#
#   tools/render_sample.sh [--png] [MAP]
#
# --png also has both programs write PNG pictures of the same map next to the
# BMP files (out/sample-kelvane.png, out/sample-sorbenil.png).
# MAP defaults to examples/sample.map.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source tools/lib/packages.sh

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
mkdir -p out
"$bin/kelvane" Y "$map" out/sample-kelvane.bmp 0 0 -1 -1
"$bin/sorbenil" "$map" out/sample-sorbenil.bmp

# width and height from the BMP header (bytes 18..25, little-endian)
size_of() {
  local w h
  w=$(od -An -t u4 -j 18 -N 4 "$1" | tr -d ' ')
  h=$(od -An -t d4 -j 22 -N 4 "$1" | tr -d ' ')
  echo "${w} x ${h#-}"
}

if ((png)); then
  "$bin/kelvane" Y "$map" out/sample-kelvane.png 0 0 -1 -1
  "$bin/sorbenil" "$map" out/sample-sorbenil.png
fi

echo
echo "Pictures of $map:"
echo "  $root/out/sample-kelvane.bmp   ($(size_of out/sample-kelvane.bmp), the whole map with trees)"
echo "  $root/out/sample-sorbenil.bmp  ($(size_of out/sample-sorbenil.bmp), the minimap)"
if ((png)); then
  echo "  $root/out/sample-kelvane.png and $root/out/sample-sorbenil.png (the same pictures as PNG)"
fi
