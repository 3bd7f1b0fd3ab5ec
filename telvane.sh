#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database on first run,
# and starts the program on it. The program runs in the caller's folder, so
# relative paths in the arguments (--db a.db) are taken from there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
"$here/scripts/deps.sh"
"$here/scripts/build.sh"
db="${TELVANE_DB:-$HOME/.local/share/telvane/demo.db}"
mkdir -p "$(dirname "$db")"
if [ ! -f "$db" ]; then
  "$here/build/bin/telvane-demo-db" "$db"
fi
exec "$here/build/bin/telvane" --db "$db" "$@"
