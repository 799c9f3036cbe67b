#!/usr/bin/env bash
# korvan LISTEN end to end through DOSBox: KORVDOOR.COM in DOSBox, started
# as ProBoard starts a door, and the real korvan LISTEN of BUILD_DIR on a
# demo BBS (tests/dos/listen_harness.py says what it checks). With
# --windows WINE_BUILD the listener is that build's korvan.exe under Wine.
# DOSBox comes from Debian's packages (scripts/install-deps dos); without it
# the run is skipped (exit 77).
#
#   tests/dos/run_listen_tests.sh BUILD_DIR [--windows WINE_BUILD] [listen_harness.py options]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:?usage: run_listen_tests.sh BUILD_DIR [--windows WINE_BUILD] [--only NAME ...] [--keep]}
shift

name=run_listen_tests
. "$here/dosbox_present.sh"
# Under ctest the build is there already (KORVAN_BUILT); by hand it is made.
if [[ -z ${KORVAN_BUILT:-} && -f $build/CMakeCache.txt ]]; then
  cmake --build "$build" --target korvan korvan-demo-bbs vtcells dos-programs
fi
for program in korvan tools/vtcells/vtcells tools/demo_bbs/korvan-demo-bbs KORVDOOR.COM TESTFOSL.COM; do
  [[ -f $build/$program ]] || { echo "run_listen_tests: no $build/$program" >&2; exit 1; }
done
exec python3 "$here/listen_harness.py" "$build" "$@"
