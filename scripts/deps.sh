#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
set -euo pipefail
pkgs=(build-essential cmake qt6-base-dev qt6-base-dev-tools libqt6svg6-dev libgl1-mesa-dev
      libsqlite3-dev sqlite3 zlib1g-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
      poppler-utils xvfb xauth python3 fonts-dejavu-core fonts-liberation2
      libxlsxwriter-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
