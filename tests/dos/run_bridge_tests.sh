#!/usr/bin/env bash
# The DOS door's end-to-end checks: KORVDOOR.COM and TESTFOSL.COM of BUILD_DIR
# in DOSBox against tests/dos/bridge_harness.py, which plays the caller's
# terminal and a stand-in for `korvan LISTEN`. DOSBox comes from Debian's
# packages (scripts/install-deps dos); without it the run is skipped (exit 77).
#
#   tests/dos/run_bridge_tests.sh BUILD_DIR [bridge_harness.py options]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:?usage: run_bridge_tests.sh BUILD_DIR [--only NAME ...] [--jobs N] [--keep]}
shift

name=run_bridge_tests
. "$here/dosbox_present.sh"
# Under ctest the build is there already (KORVAN_BUILT); by hand it is made.
if [[ -z ${KORVAN_BUILT:-} && -f $build/CMakeCache.txt ]]; then
  cmake --build "$build" --target dos-programs
fi
for program in KORVDOOR.COM TESTFOSL.COM; do
  [[ -f $build/$program ]] || { echo "run_bridge_tests: no $build/$program (the dos-programs target)" >&2; exit 1; }
done
# The link's header as the host will compile it.
"${CXX:-c++}" -std=c++20 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion -Werror \
  -fsyntax-only "$here/link_protocol_check.cpp"
echo "ok   link_protocol.h builds as host C++20; its CRC-16 gives the check values"
exec python3 "$here/bridge_harness.py" "$build" "$@"
