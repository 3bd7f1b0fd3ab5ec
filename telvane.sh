#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database on first run,
# and starts the program on it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
db="${TELVANE_DB:-$HOME/.local/share/telvane/demo.db}"
mkdir -p "$(dirname "$db")"
if [ ! -f "$db" ]; then
  build/bin/telvane-demo-db "$db"
fi
exec build/bin/telvane --db "$db" "$@"
