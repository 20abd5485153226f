#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Quarrow need.
# Only missing packages are installed; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-l10n-tools qt6-translations-l10n
  libreoffice-dev libreoffice-core libreoffice-writer libreoffice-calc libreoffice-impress
  libqpdf-dev qpdf libsqlite3-dev zlib1g-dev
  libcups2-dev cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils
  xvfb xauth fonts-wqy-zenhei xdg-utils
  # packaging: icons, the .deb and the validators its test runs
  librsvg2-bin dpkg-dev desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

root=$(cd "$(dirname "$0")/.." && pwd)

if [ ${#missing[@]} -eq 0 ]; then
  # The print system is part of what the tests need: its scheduler running, the PDF queue there.
  # (Without root rights it says why and sets nothing up; the tests that need it skip.)
  "$root/scripts/pdfqueue.sh" || true
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
else
  sudo_cmd=(sudo)
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
"$root/scripts/pdfqueue.sh" || true
