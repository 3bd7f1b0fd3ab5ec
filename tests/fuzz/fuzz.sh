#!/usr/bin/env bash
# Fuzzes each target (or those named) for SECONDS (default 600) at once,
# under AddressSanitizer and UndefinedBehaviorSanitizer, and prints the runs
# of each. Installs clang-14 and its fuzzer runtime when they are missing.
#   tests/fuzz/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/../.."
secs=${1:-600}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(definition report_file expression modify_describe dialect scenario pasted_sql)

need=()
for p in clang-14 libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}"
fi

out=build-fuzz
CC=clang-14 CXX=clang++-14 cmake -S . -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTELVANE_FUZZ=ON >/dev/null
cmake --build "$out" -j"${FUZZ_BUILD_JOBS:-6}" >/dev/null

mkdir -p "$out/findings"
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t"
  # The first folder collects what the run finds; the seeds are read only.
  QT_QPA_PLATFORM=offscreen "$out/bin/fuzz_$t" "$out/corpus/$t" "tests/fuzz/corpus/$t" \
    -max_total_time="$secs" -timeout=30 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$out/findings/$t-" -print_final_stats=1 >"$out/fuzz_$t.log" 2>&1 &
done
status=0
wait || status=1
for t in "${targets[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/fuzz_$t.log" | grep -o '[0-9]*$' || true)
  if grep -q "ERROR: \|fuzz invariant broken\|runtime error" "$out/fuzz_$t.log"; then
    echo "$t: FINDING after ${runs:-?} runs (see $out/fuzz_$t.log and $out/findings)"
    status=1
  else
    echo "$t: ${runs:-?} runs, no finding"
  fi
done
exit $status
