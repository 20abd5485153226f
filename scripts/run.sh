#!/usr/bin/env bash
# Installs what is missing, builds, and starts the Quarrow window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUARROW_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
No display here, so the Quarrow window cannot open.
The same engine runs headless as quarrow-cli, for example:
  $build/bin/quarrow-cli find -k 合同 -k invoice ~/Documents
  $build/bin/quarrow-cli replace -r 2025=2026 --csv ~/Documents/reports
  $build/bin/quarrow-cli --help
MSG
  exit 0
fi
exec "$build/bin/quarrow" "$@"
