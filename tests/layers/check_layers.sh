#!/usr/bin/env bash
# Fails when a folder of src/ includes a header of a folder above it in the
# order below (bottom first). A folder may include its own headers and any
# folder beneath it.
#
# usage: tests/layers/check_layers.sh SRC_DIR
set -u
src=${1:?usage: check_layers.sh SRC_DIR}

order=(base logic search pddl grounding model knowledge tags contingent output driver)

# Includes that still run up, as "file -> folder": each with its reason.
allowed=()

declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done

status=0
for dir in "$src"/*/; do
  folder=$(basename "$dir")
  if [[ -z ${rank[$folder]+x} ]]; then
    echo "src/$folder: a folder the order does not place; add it to tests/layers/check_layers.sh"
    status=1
    continue
  fi
  while IFS=: read -r file line target; do
    [[ -z ${rank[$target]+x} ]] && continue
    (( rank[$target] <= rank[$folder] )) && continue
    rel=${file#"$src"/}
    ok=0
    for a in "${allowed[@]}"; do
      [[ $a == "src/$rel -> $target" ]] && ok=1
    done
    if (( ok == 0 )); then
      echo "src/$rel:$line: includes $target/, which stands above $folder/"
      status=1
    fi
  done < <(grep -rnoE '^#include "[a-z_]+/' --include='*.h' --include='*.cpp' "$dir" |
           sed -E 's|^([^:]+):([0-9]+):#include "([a-z_]+)/$|\1:\2:\3|')
done
exit $status
