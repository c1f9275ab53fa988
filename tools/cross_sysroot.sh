#!/usr/bin/env bash
# Fetches zlib for a foreign Debian architecture (the tests of a cross build
# read the PNG pictures back with it) into a sysroot folder, without
# installing anything on this machine: apt-get keeps the package lists of
# that architecture in a state folder of its own inside the sysroot, so the
# system's architectures, lists and installed packages stay as they are, and
# the package is unpacked with dpkg-deb, where installing it through
# multiarch would fail whenever this machine's own zlib is of a newer
# security update than the foreign architecture's.
#
#   tools/cross_sysroot.sh ARCH SYSROOT     (ARCH as Debian names it: arm64, i386, s390x)
#
# Leaves SYSROOT/usr/include/zlib.h and SYSROOT/usr/lib/<multiarch>/libz.a.
set -euo pipefail
arch=$1
sysroot=$2
packages=(zlib1g-dev)

if ! command -v apt-get >/dev/null || ! command -v dpkg-deb >/dev/null; then
  echo "cross_sysroot.sh: apt-get and dpkg-deb are needed to fetch zlib for $arch" >&2
  exit 1
fi

state=$sysroot/apt
mkdir -p "$state/lists/partial" "$state/cache/archives/partial" "$sysroot/debs"
# An empty status file: apt then takes nothing as installed, and reads none
# of this machine's.
: >"$state/status"
apt_options=(-q -o "Dir::State::Lists=$state/lists" -o "Dir::Cache=$state/cache"
  -o "Dir::State::status=$state/status" -o "APT::Architecture=$arch" -o "APT::Architectures::=$arch")
# apt's download helper runs as the user _apt where it can, who may not
# write into a build folder; the files are fetched as the caller instead.
((EUID == 0)) && apt_options+=(-o APT::Sandbox::User=root)

log=$state/fetch.log
if ! apt-get "${apt_options[@]}" update >"$log" 2>&1; then
  cat "$log" >&2
  echo "cross_sysroot.sh: could not read the package lists for $arch" >&2
  exit 1
fi
rm -f "$sysroot"/debs/*.deb
if ! (cd "$sysroot/debs" && apt-get "${apt_options[@]}" download "${packages[@]/%/:$arch}") >>"$log" 2>&1; then
  cat "$log" >&2
  echo "cross_sysroot.sh: could not fetch ${packages[*]} for $arch" >&2
  exit 1
fi
for deb in "$sysroot"/debs/*.deb; do
  dpkg-deb -x "$deb" "$sysroot"
done
echo "cross_sysroot.sh: $(cd "$sysroot/debs" && echo *.deb) unpacked into $sysroot"
