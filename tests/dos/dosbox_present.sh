# Sourced by run_bridge_tests.sh and run_listen_tests.sh (as $name): DOSBox
# is there, or the run is skipped (exit 77). Under ctest (KORVAN_BUILT)
# scripts/test has installed what it could; by hand what is missing is
# installed (scripts/install-deps dos).
if [[ -n ${KORVAN_BUILT:-} ]]; then
  command -v dosbox >/dev/null 2>&1 || { echo "$name: skipped, no DOSBox (scripts/install-deps dos)"; exit 77; }
else
  status=0
  "$root/scripts/install-deps" dos || status=$?
  if ((status != 0)); then
    echo "$name: skipped, DOSBox cannot be installed"
    exit 77
  fi
fi
