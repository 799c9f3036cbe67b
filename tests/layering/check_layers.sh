#!/usr/bin/env bash
# Fails when a file of src/ includes a header that its folder may not use,
# or lies in a folder that is no layer. Each layer names the layers it may
# include besides itself; src/main.cpp stands above them all.
#
#   tests/layering/check_layers.sh [TOP]
set -u
top=${1:-$(dirname "$0")/../..}
cd "$top/src" || exit 2

# The graph, lowest layers first. A new folder of src/ gets a line here and
# its library in src/CMakeLists.txt.
declare -A may=(
  [base]=""
  [text]="base"
  [host]="base text"
  [calendar]="base text host"
  [terminal]="base text host"
  [dropfile]="base text host"
  [session]="base text host terminal dropfile"
  [context]="base text host dropfile"
  [proboard]="base text host calendar context"
  [store]="base text host calendar context"
  [analysis]="base text host calendar context proboard store terminal dropfile"
  [screens]="base text host calendar context proboard store analysis terminal dropfile"
  [export]="base text host calendar context proboard store analysis screens terminal dropfile session"
  [bridge]="base text host dropfile korvdoor"
  [frame]="base text host calendar context proboard store analysis screens export terminal dropfile session bridge"
  # Not a folder of src/: dos/korvdoor/link_protocol.h, the link's constants
  # that the DOS door compiles too (on the include path of bridge/).
  [korvdoor]=""
)

faults=0
while IFS= read -r -d '' file; do
  dir=${file%%/*}
  if [[ $file == main.cpp ]]; then
    allowed="frame"
  elif [[ -n ${may[$dir]+x} ]]; then
    allowed="$dir ${may[$dir]}"
  else
    echo "src/$file: $dir is not a layer (add it to the graph in this script and to src/CMakeLists.txt)"
    faults=$((faults + 1))
    continue
  fi
  while IFS=: read -r line target; do
    to=${target%%/*}
    if [[ -z ${may[$to]+x} ]]; then
      echo "src/$file:$line: includes \"$target\", which is in no layer"
      faults=$((faults + 1))
    elif [[ " $allowed " != *" $to "* ]]; then
      echo "src/$file:$line: includes \"$target\": ${file%%/*} may not use $to (it may use: ${may[$dir]:-nothing})"
      faults=$((faults + 1))
    fi
  done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$file" |
           sed -E 's/^([0-9]+):.*"([^"]+)"/\1:\2/')
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) -printf '%P\0' | sort -z)

if ((faults > 0)); then
  echo "$faults include(s) against the layering"
  exit 1
fi
echo "layering: every include of src/ points into its own layer or one it may use"
