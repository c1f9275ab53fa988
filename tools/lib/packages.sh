# Sourced by the set-up scripts (tools/test.sh, tools/render_sample.sh, .ci/run):
# installs the Debian packages a script needs before it does its job.
#
#   need_packages PACKAGE...
#
# Packages already installed are left alone. As root, the missing ones are
# installed (apt-get update runs once per script, before the first install);
# as anyone else the script stops with the apt-get line to run as root. On a
# system without dpkg nothing is installed and the script carries on: the
# build then says what it cannot find.

# What building the two programs needs (LLD links them with the code that
# short runs execute side by side, cmake/StartupOrder.cmake; without it they
# build with the default layout), and what building and running every test
# adds: the test and benchmark libraries, zlib (the tests read the PNG
# pictures back with it, and the PNG benchmark's reference encoder uses it),
# and python3 for the sample-map generator's tests.
BUILD_PACKAGES=(cmake g++ make lld)
TEST_PACKAGES=("${BUILD_PACKAGES[@]}" libgtest-dev libbenchmark-dev zlib1g-dev python3)
# The cross build for Windows and its tests under Wine (the preset windows):
# the compilers, Wine, GoogleTest's sources to build for the target, zlib
# for the target (the tests read PNG pictures back with it), groff for the
# package's manual pages as text, and script(1) to give Wine a console.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine64 googletest libz-mingw-w64-dev groff-base bsdutils)
# The Debian package (tools/build_deb.sh): the packaging tools, lintian, and
# debootstrap for the bare Debian 12 that the package is installed into. The
# package's own build dependencies are those debian/control names.
DEBIAN_PACKAGES=(dpkg-dev debhelper lintian debootstrap)
# The cross builds for Linux on other processors and their tests under
# qemu-user (the presets linux-arm64, linux-i386, linux-s390x): the cross
# compilers, qemu-user, GoogleTest's sources to build for the target, and
# what fetches zlib for the target (tools/cross_sysroot.sh: apt-get and
# dpkg-deb, which every Debian has).
CROSS_PACKAGES=(g++-aarch64-linux-gnu g++-i686-linux-gnu g++-s390x-linux-gnu qemu-user googletest)

_packages_updated=0

# missing_packages PACKAGE...: those of the packages that are not installed.
missing_packages() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}

need_packages() {
  local script missing
  script=$(basename "$0")
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "$script: not a Debian system; make sure these are installed: $*" >&2
    return 0
  fi
  mapfile -t missing < <(missing_packages "$@")
  ((${#missing[@]})) || return 0
  if ((EUID != 0)); then
    echo "$script: missing Debian packages; install them as root with:" >&2
    echo "  apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "$script: installing ${missing[*]}" >&2
  local output
  if ((!_packages_updated)); then
    output=$(apt-get update -qq 2>&1) || _packages_failed "$script" "$output"
    _packages_updated=1
  fi
  # The unpacking log is shown only when the install fails.
  output=$(DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" 2>&1) ||
    _packages_failed "$script" "$output"
}

_packages_failed() {
  printf '%s\n' "$2" >&2
  echo "$1: installing the packages failed" >&2
  exit 1
}
