#!/usr/bin/env bash
# Fails when a file of src/ includes a header of a layer above its own, or of
# a folder that is no layer. The layers, lowest first:
#   base < doorkit < context < store < analysis < screens < export < frame
# A layer may include its own headers and those of every layer below it;
# src/main.cpp stands above them all.
set -u
top=${1:-$(dirname "$0")/../..}
cd "$top/src" || exit 2

layers=(base doorkit context store analysis screens export frame)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

faults=0
while IFS= read -r -d '' file; do
  dir=${file%%/*}
  if [[ $file == main.cpp ]]; then
    own=${#layers[@]}
  elif [[ -n ${rank[$dir]+x} ]]; then
    own=${rank[$dir]}
  else
    echo "$file: $dir is not a layer (add it to the list in this script and in src/CMakeLists.txt)"
    faults=$((faults + 1))
    continue
  fi
  while IFS=: read -r line target; do
    to=${target%%/*}
    if [[ -z ${rank[$to]+x} ]]; then
      echo "src/$file:$line: includes \"$target\", which is in no layer"
      faults=$((faults + 1))
    elif ((rank[$to] > own)); then
      echo "src/$file:$line: includes \"$target\": $to is above ${dir%.cpp}"
      faults=$((faults + 1))
    fi
  done < <(grep -n -o -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+"' "$file" |
           sed -E 's/^([0-9]+):.*"([^"]+)"/\1:\2/')
done < <(find . -type f \( -name '*.h' -o -name '*.cpp' \) -printf '%P\0' | sort -z)

if ((faults > 0)); then
  echo "$faults include(s) against the layering"
  exit 1
fi
echo "layering: every include of src/ points to its own layer or one below"
