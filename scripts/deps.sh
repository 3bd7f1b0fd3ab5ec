#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Packages are checked by the names Debian installs them under; apt-get (and
# root) is needed only for what is really missing, so with everything present
# this works offline and as any user.
set -euo pipefail
pkgs=(build-essential cmake qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl1-mesa-dev
      libsqlite3-dev sqlite3 zlib1g-dev libgtest-dev libgmock-dev googletest libbenchmark-dev
      poppler-utils xvfb xauth python3 fonts-dejavu-core fonts-liberation2
      libxlsxwriter-dev postgresql libpq-dev)
missing=()
for p in "${pkgs[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == *" ok installed" ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "Missing packages: ${missing[*]}" >&2
    echo "Installing them needs root or sudo (not found): as root, run" >&2
    echo "  apt-get install ${missing[*]}" >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "Installing: ${missing[*]}" >&2
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
