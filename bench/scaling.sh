#!/usr/bin/env bash
# Time and peak memory of kovrin on the two growing series of gen_scaling.sh
# (a wide declared predicate no action uses; a large one-of group), beside
# the floor and the output size, which here counts standard output as well
# as both files.
#
# usage: bench/scaling.sh [BUILD_DIR or kovrin binary]   (default: build)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "${1:-$root/build}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for kind in wide oneof; do
  case $kind in
    wide) sizes="100 200 300 600" ;;
    oneof) sizes="500 1000 2000 4000" ;;
  esac
  : > "$work/$kind.txt"
  for n in $sizes; do
    "$root/bench/gen_scaling.sh" "$kind" "$n" "$work"
    echo "$kind-d.pddl $kind-$n-p.pddl" >> "$work/$kind.txt"
  done
  KOVRIN_BENCHMARKS=$work "$root/bench/run_bench.sh" -b "$build" -g -l "$work/$kind.txt"
done
