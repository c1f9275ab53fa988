#!/usr/bin/env bash
# Builds the Debian package kelvane (debian/) as Debian would, checks it with
# lintian, and tries it as a user on a new machine would get it: installed
# into a bare Debian 12 (debootstrap --variant=minbase, with man-db to look
# the pages up), where kelvane --version must run, man must find both pages,
# their examples must run as written and the programs must draw the sample
# map's pictures with their committed hashes; then purged, after which
# nothing of it may be left. Before that, also with --no-chroot, the package
# is unpacked into a folder and checked there: the user's README, the
# licence, the sample map, the pages' examples and the pictures.
#
#   tools/build_deb.sh [--no-chroot]
#
# Everything happens in build/deb (the package, lintian's report, the
# chroot, which is removed again). --no-chroot stops after lintian (CI runs
# it so). Run as root: the build dependencies are installed and the chroot
# is made with debootstrap.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
source tools/lib/packages.sh
source tools/lib/parallel.sh
source tools/lib/package_checks.sh

chroot_test=1
for arg in "$@"; do
  case $arg in
    --no-chroot) chroot_test=0 ;;
    *) echo "build_deb.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

need_packages "${DEBIAN_PACKAGES[@]}"
work=$root/build/deb
rm -rf "$work"
mkdir -p "$work/src"
# The sources as a fresh clone holds them, without build folders; the package
# and its .changes land beside them, in build/deb.
tar -C "$root" --exclude=./build --exclude=./.git --exclude=./out -cf - . | tar -C "$work/src" -xf -

# The build dependencies as debian/control names them.
if ! (cd "$work/src" && dpkg-checkbuilddeps) 2>"$work/builddeps.log"; then
  if ((EUID != 0)); then
    cat "$work/builddeps.log" >&2
    echo "build_deb.sh: install them as root with: apt-get build-dep ./" >&2
    exit 1
  fi
  output=$(DEBIAN_FRONTEND=noninteractive apt-get build-dep -y -qq "$work/src" 2>&1) ||
    { printf '%s\n' "$output" >&2; echo "build_deb.sh: installing the build dependencies failed" >&2; exit 1; }
fi

jobs=$CMAKE_BUILD_PARALLEL_LEVEL
echo "== dpkg-buildpackage (the log is $work/build.log)"
if ! (cd "$work/src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1; then
  tail -80 "$work/build.log" >&2
  echo "build_deb.sh: the package did not build" >&2
  exit 1
fi
grep -E "tests passed|tests failed" "$work/build.log" || true
version=$(dpkg-parsechangelog -l debian/changelog -S Version)
arch=$(dpkg --print-architecture)
deb=$work/kelvane_${version}_${arch}.deb
changes=$work/kelvane_${version}_${arch}.changes
echo "$(basename "$deb"):"
dpkg-deb -c "$deb" | awk '{print "  " $6}' | grep -v '/$'

echo "== lintian"
# Every tag of level warning or error fails; the report shows all, down to
# the informational ones.
if ! lintian --fail-on error,warning --display-info "$changes" | tee "$work/lintian.log"; then
  echo "build_deb.sh: lintian reports errors or warnings" >&2
  exit 1
fi
echo "lintian: no errors, no warnings"

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

echo "== the package unpacked"
unpacked=$work/unpacked
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
doc=$unpacked/usr/share/doc/kelvane
[[ -f $doc/examples/sample.map ]] && cmp -s "$doc/examples/sample.map" examples/sample.map ||
  fail "/usr/share/doc/kelvane/examples/sample.map is not the sample map"
grep -q "^License: Expat$" "$doc/copyright" || fail "debian/copyright names no Expat licence"
readme=$(zcat -f "$doc"/README.md*)
[[ $readme == *"/usr/share/doc/kelvane/examples/sample.map"* ]] || fail "the README does not name the installed sample map"
for unwanted in "tools/" "bash " "cmake --" "source tree"; do
  [[ $readme != *"$unwanted"* ]] || fail "the package's README says \"$unwanted\", of the source tree"
done
# The pages' examples, with the package's folders where the system's would be.
examples=$work/examples
rm -rf "$examples"
mkdir -p "$examples"
for page in kelvane sorbenil; do
  while IFS= read -r line; do
    line=${line//\/usr\/share\/doc\/kelvane/$doc}
    log=$(cd "$examples" && PATH="$unpacked/usr/bin:$PATH" bash -o pipefail -c "$line" 2>&1) ||
      { fail "the example of man $page: $line: $log"; continue; }
    [[ $log != *"$page:"* ]] || fail "the example of man $page says: $log"
    echo "man $page example: $line"
  done < <(man_examples "docs/man/$page.1")
done
rm -rf "$examples"
mkdir -p "$examples"
cp examples/sample.map "$examples/sample.map"
run_unpacked() { (cd "$examples" && PATH="$unpacked/usr/bin:$PATH" "$@"); }
golden_pictures run_unpacked "$examples" || fail "the unpacked programs' pictures"
rm -rf "$examples" "$unpacked"
((failures == 0)) || { echo "build_deb.sh: $failures checks of the unpacked package failed" >&2; exit 1; }

((chroot_test)) || exit 0

if ((EUID != 0)); then
  echo "build_deb.sh: the chroot needs root (debootstrap); run as root, or pass --no-chroot" >&2
  exit 1
fi
echo "== a bare Debian 12"
# The mirror that this machine's own packages come from.
mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | grep -v security | head -1)
[[ -n $mirror ]] || mirror=$(sed -n 's/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) .*/\2/p' /etc/apt/sources.list 2>/dev/null | head -1)
[[ -n $mirror ]] || { echo "build_deb.sh: no Debian mirror found in /etc/apt" >&2; exit 1; }
target=$work/chroot
# Nothing is mounted into the chroot; debootstrap unmounts what it mounts
# itself. On any way out, the chroot goes, but never across a mount.
remove_chroot() {
  if grep -q " $target[/ ]" /proc/self/mounts; then
    echo "build_deb.sh: something is still mounted under $target; left as it is" >&2
    return
  fi
  rm -rf "$target"
}
trap remove_chroot EXIT
if ! debootstrap --variant=minbase --include=man-db bookworm "$target" "$mirror" >"$work/debootstrap.log" 2>&1; then
  tail -30 "$work/debootstrap.log" >&2
  echo "build_deb.sh: debootstrap failed" >&2
  exit 1
fi
in_chroot() { chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }
# What the system holds before, to compare with what it holds after the purge.
listing() { in_chroot find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /tmp -o -path /var/log \
  -o -path /var/cache -o -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/lib/man-db \) -prune -o -print | sort; }
listing >"$work/before.txt"

cp "$deb" "$target/tmp/"
output=$(in_chroot env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "/tmp/$(basename "$deb")" 2>&1) ||
  { printf '%s\n' "$output" >&2; echo "build_deb.sh: the package does not install" >&2; exit 1; }
echo "installed: $(in_chroot dpkg-query -W -f='${Package} ${Version} ${Architecture}' kelvane)"

got=$(in_chroot kelvane --version 2>&1) || fail "kelvane --version: $got"
[[ $got == *"$version"* ]] && echo "kelvane --version: $got" || fail "kelvane --version says \"$got\", not $version"
for page in kelvane sorbenil; do
  where=$(in_chroot man -w "$page" 2>&1) || { fail "man finds no page $page: $where"; continue; }
  echo "man -w $page: $where"
  in_chroot man -P cat "$page" 2>/dev/null | grep -q "SYNOPSIS" || fail "man $page shows no SYNOPSIS"
done
# The README as Debian keeps documents, compressed.
for doc in README.md.gz copyright; do
  [[ -f $target/usr/share/doc/kelvane/$doc ]] || fail "/usr/share/doc/kelvane/$doc is missing"
done

# The pages' examples as they are written, in a folder of the user's.
mkdir "$target/tmp/examples"
for page in kelvane sorbenil; do
  while IFS= read -r line; do
    log=$(in_chroot bash -o pipefail -c "cd /tmp/examples && $line" 2>&1) ||
      { fail "the example of man $page: $line: $log"; continue; }
    echo "man $page example: $line"
  done < <(man_examples "docs/man/$page.1")
done
rm -rf "$target/tmp/examples"

mkdir "$target/tmp/pictures"
cp examples/sample.map "$target/tmp/pictures/sample.map"
run_in_chroot() { in_chroot sh -c "cd /tmp/pictures && $*"; }
golden_pictures run_in_chroot "$target/tmp/pictures" || fail "the installed programs' pictures"
rm -rf "$target/tmp/pictures" "$target/tmp/$(basename "$deb")"

output=$(in_chroot env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q kelvane 2>&1) ||
  { printf '%s\n' "$output" >&2; fail "apt-get purge kelvane failed"; }
listing >"$work/after.txt"
if ! diff "$work/before.txt" "$work/after.txt" >"$work/left.txt"; then
  fail "the purge left the system changed:"
  cat "$work/left.txt"
fi
status=$(in_chroot dpkg-query -W -f='${Status}' kelvane 2>/dev/null || true)
[[ -z $status || $status == *not-installed ]] || fail "dpkg still has kelvane: $status"
echo "purged: nothing of the package is left"
((failures == 0)) || { echo "build_deb.sh: $failures checks failed" >&2; exit 1; }
echo "build_deb.sh: $(basename "$deb") builds, is lintian-clean, installs, works and purges on a bare Debian 12"
