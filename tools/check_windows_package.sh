#!/usr/bin/env bash
# Packs the Windows build (cpack -G ZIP) and checks the package as a user
# gets it: it holds both programs, a README for Windows users (CRLF line
# ends, Windows first) and the manual pages as text,
# and the programs, unpacked alone into a fresh, empty Wine prefix, draw the
# sample map's pictures with their committed hashes.
#   tools/check_windows_package.sh [BUILD_DIR]   (default build/windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build/windows}" && pwd)
version=$(sed -n 's/^project([^)]*VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name=kelvane-$version-windows-x86_64

wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

work=$(mktemp -d "${TMPDIR:-/tmp}/package-XXXXXX")
prefix=$work/wine-prefix
cleanup() {
  WINEPREFIX=$prefix "$wineserver" -k >"$work/server.log" 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

(cd "$build" && cpack -G ZIP >"$work/cpack.log") || { cat "$work/cpack.log"; exit 1; }
python3 - "$build/$name.zip" "$work" "$name" <<'EOF'
import sys, zipfile
package, work, name = sys.argv[1:]
with zipfile.ZipFile(package) as z:
    names = sorted(z.namelist())
    want = sorted(f"{name}/{f}" for f in
                  ["kelvane.exe", "sorbenil.exe", "README.txt", "kelvane.txt", "sorbenil.txt"])
    if names != want:
        sys.exit(f"{package} holds {names}, not {want}")
    for page in ("kelvane.txt", "sorbenil.txt"):
        text = z.read(f"{name}/{page}").decode("ascii")
        if "SYNOPSIS" not in text or "\b" in text:
            sys.exit(f"{page} is not the manual page as plain text")
    # The README speaks to Windows users: CRLF line ends, how to run the
    # programs first, no Debian set-up.
    readme = z.read(f"{name}/README.txt")
    if b"\n" in readme.replace(b"\r\n", b""):
        sys.exit("README.txt has line ends other than CRLF")
    readme = readme.decode("utf-8")
    if not readme.startswith("kelvane and sorbenil for Windows\r\n"):
        sys.exit("README.txt does not begin with the Windows text")
    for want in ("kelvane.exe Y world.map world.bmp", "NUL", "standard input"):
        if want not in readme:
            sys.exit(f"README.txt does not say {want!r}")
    for unwanted in ("apt-get", "cmake --"):
        if unwanted in readme:
            sys.exit(f"README.txt holds build instructions ({unwanted!r})")
    z.extractall(work)
EOF
echo "$name.zip: both programs, README.txt (for Windows, CRLF), kelvane.txt, sorbenil.txt"

# Nothing but the unpacked folder: a prefix of its own, made here.
export WINEPREFIX=$prefix WINEDEBUG=-all
"$wine64" wineboot --init >"$work/wineboot.log" 2>&1
cd "$work/$name"
cp "$root/examples/sample.map" sample.map
failures=0
while read -r hash picture program args; do
  [[ -z $hash || $hash == \#* ]] && continue
  # shellcheck disable=SC2086 # the arguments are words of the golden file
  "$wine64" "./$program.exe" $args <sample.map >"$work/$picture.log" 2>&1 ||
    { echo "$picture: $program.exe failed: $(cat "$work/$picture.log")"; failures=$((failures + 1)); continue; }
  # The picture is the argument named out.bmp or out.png.
  out=out.bmp
  [[ " $args " == *" out.png "* ]] && out=out.png
  got=$(sha256sum "$out" | cut -d' ' -f1)
  if [[ $got != "$hash" ]]; then
    echo "$picture: SHA-256 $got, not $hash"
    failures=$((failures + 1))
  else
    echo "$picture: as committed"
  fi
  rm -f "$out"
done <"$root/tests/golden/sample-pictures.sha256"
((failures == 0))
