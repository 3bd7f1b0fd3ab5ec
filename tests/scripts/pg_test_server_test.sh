#!/usr/bin/env bash
# scripts/pg_test_server.sh with missing or unknown arguments prints its
# usage and does nothing: no server, no files, wherever it is called from;
# and stop removes only the files start wrote.
set -uo pipefail
script="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir "$work/cwd"
cd "$work/cwd" || exit 1

for args in "" "start" "stop" "begin $work/state" "start $work/state extra" "start /" "stop /"; do
  # shellcheck disable=SC2086
  out=$(bash "$script" $args 2>&1)
  status=$?
  [ "$status" -eq 2 ] || fail "'$args' ended with $status: $out"
  [[ "$out" == *"usage: "*"start STATE_DIR | stop STATE_DIR"* ]] || fail "'$args' printed: $out"
  [ -z "$(ls -A "$work/cwd")" ] || fail "'$args' made files here: $(ls -A "$work/cwd")"
  [ ! -e "$work/state" ] || fail "'$args' made the state folder"
done
out=$(bash "$script" start "" 2>&1)
[ $? -eq 2 ] || fail "an empty state folder was taken: $out"

# stop on a folder of the user's own leaves the user's files.
mkdir "$work/mine"
echo keep > "$work/mine/notes.txt"
echo "a reason" > "$work/mine/skip"
bash "$script" stop "$work/mine" || fail "stop failed"
[ -f "$work/mine/notes.txt" ] || fail "stop removed a file it did not write"
[ ! -e "$work/mine/skip" ] || fail "stop left its own file"
echo "ok"
