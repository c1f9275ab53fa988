#!/usr/bin/env bash
# Builds and runs every test (the release preset, build/release), first
# installing the Debian packages that the build and the tests need.
#
#   tools/test.sh
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
source tools/lib/packages.sh
source tools/lib/parallel.sh

need_packages "${TEST_PACKAGES[@]}"
cmake --workflow --preset test
