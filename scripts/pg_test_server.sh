#!/usr/bin/env bash
# A throwaway database server for the test run.
#   pg_test_server.sh start STATE_DIR   starts one, writes STATE_DIR/server
#   pg_test_server.sh stop STATE_DIR    stops it and removes its files
# The server listens on a Unix socket in its own private folder only (no
# TCP), as an unprivileged user (the server refuses root). The login is
# "telvane_test" with a password made for this run, kept in STATE_DIR/password
# (mode 600) for the tests. When the server programs are missing, STATE_DIR/skip
# says why and the server tests skip; the start itself never fails the run.
set -uo pipefail
cmd=${1:?start or stop}
state=$(realpath -m "${2:?state folder}")

stop() {
  [ -f "$state/folder" ] || return 0
  local folder bin
  folder=$(cat "$state/folder")
  bin=$(cat "$state/bin" 2>/dev/null || true)
  if [ -n "$bin" ] && [ -d "$folder/data" ]; then
    cd "$folder" || return 0
    if [ "$(id -u)" -eq 0 ]; then
      runuser -u "$(stat -c %U "$folder")" -- "$bin/pg_ctl" -D "$folder/data" -m immediate -s stop
    else
      "$bin/pg_ctl" -D "$folder/data" -m immediate -s stop
    fi
  fi
  case "$folder" in /tmp/telvane-pg.*) rm -rf "$folder" ;; esac
  rm -rf "$state"
}

skip() {
  mkdir -p "$state"
  echo "$1" > "$state/skip"
  echo "database-server tests skip: $1" >&2
  exit 0
}

if [ "$cmd" = stop ]; then
  stop
  exit 0
fi

stop
mkdir -p "$state"
chmod 700 "$state"
bin=""
for d in ${TELVANE_PG_BIN:-} $(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V); do
  [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ] && bin=$d
done
[ -n "$bin" ] || skip "the PostgreSQL server programs (initdb, pg_ctl: Debian package postgresql) are not installed"

run=()
folder=$(mktemp -d /tmp/telvane-pg.XXXXXX)
echo "$folder" > "$state/folder"
echo "$bin" > "$state/bin"
if [ "$(id -u)" -eq 0 ]; then
  user=""
  for u in postgres nobody; do id "$u" >/dev/null 2>&1 && { user=$u; break; }; done
  [ -n "$user" ] || skip "running as root and no unprivileged user (postgres, nobody) to run the server"
  command -v runuser >/dev/null || skip "running as root and runuser is missing"
  chown "$user" "$folder"
  run=(runuser -u "$user" --)
fi
chmod 700 "$folder"
# The server's user may not be able to read the caller's folder (/root).
cd "$folder"
# A password for this run only, never on a command line.
password=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
(umask 077; printf '%s\n' "$password" > "$folder/pwfile"; printf '%s' "$password" > "$state/password")
[ ${#run[@]} -gt 0 ] && chown "$user" "$folder/pwfile"
if ! "${run[@]}" "$bin/initdb" -D "$folder/data" -U telvane_test --pwfile="$folder/pwfile" \
     -A scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync >"$folder/initdb.log" 2>&1; then
  skip "initdb failed: $(tail -3 "$folder/initdb.log" | tr '\n' ' ')"
fi
rm -f "$folder/pwfile"
if ! "${run[@]}" "$bin/pg_ctl" -D "$folder/data" -l "$folder/server.log" -w -t 60 -s \
     -o "-c listen_addresses='' -c unix_socket_directories='$folder' -c unix_socket_permissions=0700 -c fsync=off -c max_connections=60" \
     start; then
  skip "the test server did not start: $(tail -3 "$folder/server.log" 2>/dev/null | tr '\n' ' ')"
fi
echo "host=$folder port=5432 dbname=postgres" > "$state/server"
