#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (window tests offscreen,
# office tests against a real LibreOffice).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARROW_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" "$@"
