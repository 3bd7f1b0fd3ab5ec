#!/usr/bin/env bash
# A throwaway database server for the test run.
#   pg_test_server.sh start STATE_DIR   starts one, writes STATE_DIR/server
#   pg_test_server.sh stop STATE_DIR    stops it and removes its files
# The server listens on a Unix socket in its own private folder only (no
# TCP), as an unprivileged user (the server refuses root). The login is
# "telvane_test" with a password made for this run, kept in STATE_DIR/password
# (mode 600) for the tests. When the server programs are missing, STATE_DIR/skip
# says why and the server tests skip; the start itself never fails the run.
# The server's files go in a folder of the run's own under TMPDIR (/tmp when
# the server's user cannot reach TMPDIR), removed by stop.
set -uo pipefail
usage() {
  echo "usage: $0 start STATE_DIR | stop STATE_DIR" >&2
  exit 2
}
[ $# -eq 2 ] && [ -n "$2" ] || usage
case "$1" in start | stop) cmd=$1 ;; *) usage ;; esac
state=$(realpath -m "$2")
[ "$state" != / ] || usage

stop() {
  if [ -f "$state/folder" ]; then
    local folder bin
    folder=$(cat "$state/folder")
    bin=$(cat "$state/bin" 2>/dev/null || true)
    if [ -n "$bin" ] && [ -d "$folder/data" ]; then
      (
        cd "$folder" || exit 0
        if [ "$(id -u)" -eq 0 ]; then
          runuser -u "$(stat -c %U "$folder")" -- "$bin/pg_ctl" -D "$folder/data" -m immediate -s stop
        else
          "$bin/pg_ctl" -D "$folder/data" -m immediate -s stop
        fi
      )
    fi
    case "$(basename "$folder")" in telvane-pg.??????) rm -rf "$folder" ;; esac
  fi
  # Only what start wrote: the state folder may be one of the user's own.
  rm -f "$state"/{folder,bin,server,password,skip}
  rmdir "$state" 2>/dev/null || true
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
base=${TMPDIR:-/tmp}
# The socket's path must stay within the system's limit (107 bytes).
[ ${#base} -le 64 ] || base=/tmp
if [ "$(id -u)" -eq 0 ]; then
  user=""
  for u in postgres nobody; do id "$u" >/dev/null 2>&1 && { user=$u; break; }; done
  [ -n "$user" ] || skip "running as root and no unprivileged user (postgres, nobody) to run the server"
  command -v runuser >/dev/null || skip "running as root and runuser is missing"
  run=(runuser -u "$user" --)
  (cd / && "${run[@]}" test -x "$base" -a -w "$base") 2>/dev/null || base=/tmp
fi
folder=$(mktemp -d -p "$base" telvane-pg.XXXXXX) || skip "no folder for the server under $base"
echo "$folder" > "$state/folder"
echo "$bin" > "$state/bin"
[ ${#run[@]} -gt 0 ] && chown "$user" "$folder"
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
