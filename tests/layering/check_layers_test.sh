#!/usr/bin/env bash
# The layering check itself: on a copy of src/ it passes, and it fails, naming
# the file and the layer, once a low layer includes a header of a high one.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=${1:-$here/../..}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$top/src" "$scratch/src"
bash "$here/check_layers.sh" "$scratch" >/dev/null
echo '#include "frame/menu.h"' >>"$scratch/src/text/text.h"
if out=$(bash "$here/check_layers.sh" "$scratch"); then
  echo "the check passed a text header that includes frame/menu.h"; exit 1
fi
grep -q 'src/text/text.h:.*includes "frame/menu.h": text may not use frame' <<<"$out" ||
  { echo "unexpected report: $out"; exit 1; }
echo "layering check: catches an include against the graph"
