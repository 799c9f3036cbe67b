#!/usr/bin/env bash
# The Wine stage of scripts/test: the Windows test binary's whole suite under
# Wine (the unit and robustness tests in parallel shards; the console's
# tests on a terminal of their own, which Wine makes their console), the
# end-to-end check against the Linux build (wine_check.sh), and korvan.exe
# LISTEN joined by DOSBox's KORVDOOR.COM (tests/dos/run_listen_tests.sh),
# beside the end-to-end check.
#
#   tests/windows/wine_stage.sh WINE_BUILD LINUX_BUILD JOBS
#
# Wine's configuration lives in WINE_BUILD/wine-prefix (WINEPREFIX, when set,
# instead). Every part says how long it took.
set -euo pipefail
build=$(cd "$1" && pwd)
linux=$(cd "$2" && pwd)
jobs=$3
here=$(cd "$(dirname "$0")" && pwd)
export WINEDEBUG=-all
export WINEPREFIX=${WINEPREFIX:-$build/wine-prefix}
logs=$build/wine-logs
rm -rf "$logs"
mkdir -p "$logs"

now() { date +%s%N; }
seconds() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f s", (b - a) / 1e9 }'; }
stage=$(now)

if [ ! -f "$WINEPREFIX/system.reg" ]; then
  t=$(now)
  wine wineboot -i >/dev/null 2>&1 || true
  echo "wine: a new configuration in $WINEPREFIX ($(seconds "$t"))"
fi

tests=$build/tests/korvan_tests.exe
failed=0

# The unit and robustness suite, in one shard per job (at most four; each
# shard is one Windows process).
t=$(now)
shards=$((jobs < 4 ? jobs : 4))
((shards >= 1)) || shards=1
pids=()
for ((i = 0; i < shards; i++)); do
  GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$i \
    wine "$tests" --gtest_filter='-ConsoleSession.*' </dev/null >"$logs/unit-$i.log" 2>&1 &
  pids+=($!)
done
unit_status=0
broken=()  # shards that ended without gtest's summary (the program did not run)
for ((i = 0; i < shards; i++)); do
  wait "${pids[$i]}" || unit_status=1
  grep -q '^\[==========\] .* ran\.' "$logs/unit-$i.log" || broken+=("$logs/unit-$i.log")
done
# The logs without the carriage returns of a Windows program's output.
unit_logs() { tr -d '\r' <"$1"; }
all_unit_logs() { for log in "$logs"/unit-*.log; do unit_logs "$log"; done; }
passed=$(all_unit_logs | grep -c -E '^\[ +OK +\] [A-Za-z]' || true)
# Each skipped test with its reason, the line after "Skipped".
skipped=$(all_unit_logs | awk '/: Skipped$/ { getline why; next }
  /^\[  SKIPPED \] [A-Za-z].* \([0-9]+ ms\)$/ { print $4 ": " why }' | sort -u)
failures=$(all_unit_logs | sed -n 's/^\[  FAILED  \] \([A-Za-z][^ ]*\) (.*/\1/p' | sort -u)
echo "wine: unit and robustness suite: $passed passed, $(grep -c . <<<"$skipped" || true) skipped," \
  "$(grep -c . <<<"$failures" || true) failed ($shards shards, $(seconds "$t"))"
[ -z "$skipped" ] || sed 's/^/  skipped: /' <<<"$skipped"
if [ "$unit_status" != 0 ] || [ -n "$failures" ] || ((${#broken[@]})); then
  failed=1
  all_unit_logs | grep -B30 -E '^\[  FAILED  \] [A-Za-z].* \([0-9]+ ms\)$' | tail -150 || true
  for log in "${broken[@]}"; do
    echo "wine: $(basename "$log") ends without the suite's summary:"
    unit_logs "$log" | tail -20
  done
  echo "wine: the logs are in $logs"
fi

# The console's tests, on a terminal of their own.
t=$(now)
console_xml=$logs/console.xml
if python3 "$here/in_terminal.py" --timeout 120 wine "$tests" --gtest_filter='ConsoleSession.*' \
  "--gtest_output=xml:Z:${console_xml//\//\\}" >"$logs/console.log" 2>&1 && [ -f "$console_xml" ]; then
  summary=$(grep -m1 -o '<testsuites tests="[0-9]*" failures="[0-9]*" disabled="[0-9]*" errors="[0-9]*"' \
    "$console_xml" | sed 's/<testsuites //')
  echo "wine: the console's tests on a terminal: $summary ($(seconds "$t"))"
  if grep -q '<skipped' "$console_xml"; then
    grep -o 'message="[^"]*"' "$console_xml" | sort -u | sed 's/^/  skipped: /'
  fi
else
  failed=1
  echo "wine: the console's tests FAILED ($(seconds "$t")); what the terminal showed:"
  sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$logs/console.log" | tr -d '\r' | grep -a -v '^$' | tail -60
fi

# korvan.exe LISTEN with DOSBox nodes, beside the end-to-end check.
t_listen=$(now)
KORVAN_BUILT=1 "$here/../dos/run_listen_tests.sh" "$linux" --windows "$build" \
  >"$logs/listen.log" 2>&1 &
listen_pid=$!

# End to end, against the Linux build.
t=$(now)
if "$here/wine_check.sh" "$linux" "$build"; then
  echo "wine: end-to-end check ($(seconds "$t"))"
else
  failed=1
  echo "wine: end-to-end check FAILED ($(seconds "$t"))"
fi

listen_status=0
wait "$listen_pid" || listen_status=$?
case $listen_status in
  0) echo "wine: korvan.exe LISTEN through DOSBox and KORVDOOR.COM: $(grep -c '^ok' "$logs/listen.log")" \
       "cases ($(seconds "$t_listen"))" ;;
  77) echo "wine: korvan.exe LISTEN through DOSBox skipped: $(tail -1 "$logs/listen.log")" ;;
  *)
    failed=1
    echo "wine: korvan.exe LISTEN through DOSBox FAILED ($(seconds "$t_listen")):"
    tail -40 "$logs/listen.log"
    ;;
esac

echo "wine: the stage took $(seconds "$stage")"
exit $failed
