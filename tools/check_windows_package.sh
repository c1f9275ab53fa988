#!/usr/bin/env bash
# Packs the Windows build (cpack -G ZIP) and checks the package as a user
# gets it: it holds both programs, the sample map, a guide for Windows users,
# the licence and the manual pages as text, all text with CRLF line ends and
# the guide without anything that only Linux has; and the programs, unpacked
# alone into a fresh, empty Wine prefix, run the guide's examples as it
# shows them and draw the sample map's pictures with their committed hashes.
#   tools/check_windows_package.sh [BUILD_DIR]   (default build/windows)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/tools/lib/package_checks.sh"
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
python3 - "$build/$name.zip" "$work" "$name" "$root" <<'EOF'
import sys, zipfile
package, work, name, root = sys.argv[1:]
with zipfile.ZipFile(package) as z:
    names = sorted(z.namelist())
    want = sorted(f"{name}/{f}" for f in ["kelvane.exe", "sorbenil.exe", "sample.map", "README.txt",
                                          "kelvane.txt", "sorbenil.txt", "LICENSE.txt"])
    if names != want:
        sys.exit(f"{package} holds {names}, not {want}")
    with open(f"{root}/examples/sample.map", "rb") as f:
        if z.read(f"{name}/sample.map") != f.read():
            sys.exit("sample.map is not the sample map")
    texts = {}
    for text in ("README.txt", "kelvane.txt", "sorbenil.txt", "LICENSE.txt"):
        data = z.read(f"{name}/{text}")
        if b"\r\n" not in data or b"\n" in data.replace(b"\r\n", b""):
            sys.exit(f"{text} has line ends other than CRLF")
        texts[text] = data.decode("utf-8")
    for page in ("kelvane.txt", "sorbenil.txt"):
        if "SYNOPSIS" not in texts[page] or "\b" in texts[page]:
            sys.exit(f"{page} is not the manual page as plain text")
    licence = texts["LICENSE.txt"]
    if not licence.startswith("MIT License\r\n") or "2026 The kelvane developers" not in licence:
        sys.exit("LICENSE.txt is not the MIT licence of the kelvane developers")
    # The guide speaks to Windows users, of cmd and PowerShell, and says
    # nothing that only Linux has.
    readme = texts["README.txt"]
    if not readme.startswith("kelvane and sorbenil for Windows\r\n"):
        sys.exit("README.txt does not begin with the Windows text")
    for want in ("kelvane.exe Y sample.map sample.png 0 0 -1 -1", "NUL", "PowerShell", "cmd",
                 "kelvane.txt", "LICENSE.txt"):
        if want not in readme:
            sys.exit(f"README.txt does not say {want!r}")
    for unwanted in ("apt-get", "cmake --", "/dev/", "sticky", "fs.protected", "FIFO", "SIGKILL",
                     "ssh ", "convert ", "docs/man", "```", "man kelvane", "tools/"):
        if unwanted in readme:
            sys.exit(f"README.txt says {unwanted!r}, which is not for Windows")
    z.extractall(work)
EOF
echo "$name.zip: both programs, sample.map, README.txt (for Windows), kelvane.txt, sorbenil.txt," \
  "LICENSE.txt; text with CRLF line ends"

# Nothing but the unpacked folder: a prefix of its own, made here.
export WINEPREFIX=$prefix WINEDEBUG=-all
"$wine64" wineboot --init >"$work/wineboot.log" 2>&1
cd "$work/$name"
failures=0

# The guide's examples as it shows them, in the unpacked folder: each
# indented line that starts with a program (cmd's < and > redirections
# included), and the program's lines that follow it, which its standard
# error must give, up to the system's reason, which Wine words as it will.
# The lines that run another shell (cmd /c) are left out.
python3 - "$wine64" <<'EOF' || failures=$((failures + 1))
import subprocess, sys
wine = sys.argv[1]
lines = open("README.txt", encoding="utf-8", newline="").read().split("\r\n")
failed = 0
for i, line in enumerate(lines):
    command = line.strip()
    if not line.startswith("    ") or "<Input" in command:
        continue
    if command.startswith(".\\"):
        command = command[2:]
    if not command.startswith(("kelvane.exe ", "sorbenil.exe ")):
        continue
    said = []
    for after in lines[i + 1:]:
        if not after.startswith(("    kelvane: ", "    sorbenil: ")):
            break
        said.append(after.strip())
    words = command.split()
    # Standard input is the sample map where the line gives it none.
    stdin, stdout, args = open("sample.map", "rb"), subprocess.PIPE, []
    it = iter(words[1:])
    for word in it:
        if word == "<":
            stdin = open(next(it), "rb")
        elif word == ">":
            stdout = open(next(it), "wb")
        else:
            args.append(word)
    r = subprocess.run([wine, "./" + words[0]] + args, stdin=stdin, stdout=stdout,
                       stderr=subprocess.PIPE, timeout=120)
    got = r.stderr.decode("utf-8", "replace").replace("\r\n", "\n").splitlines()
    if said:
        # The reason after the last ": " of the first line is the system's.
        strip = lambda text: [text[0].rsplit(": ", 1)[0]] + text[1:] if text else text
        good = r.returncode == 1 and strip(got) == strip(said)
    else:
        good = r.returncode == 0 and not got
    print(("README.txt example: " if good else "FAILED: README.txt example: ") + command +
          ("" if good else f": exit status {r.returncode}, said {got}, not {said}"))
    failed += not good
sys.exit(1 if failed else 0)
EOF
rm -f sample.png minimap.png part.bmp sample.bmp

run_in_package() { "$wine64" "./$1.exe" "${@:2}" <sample.map; }
golden_pictures run_in_package "$work/$name" || failures=$((failures + 1))
((failures == 0))
