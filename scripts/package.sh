#!/usr/bin/env bash
# Builds the Debian package quarrow_<version>_<arch>.deb into ./build/packages (or
# $QUARROW_BUILD_DIR/packages). Install it with: sudo apt install ./build/packages/quarrow_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARROW_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
cpack --config "$build/CPackConfig.cmake" -B "$build/packages"
ls "$build"/packages/quarrow_*.deb
