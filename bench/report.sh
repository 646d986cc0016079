#!/usr/bin/env bash
# The whole bench: the largest pairs under the default options, under -t0
# and under -t0 -cod, then every growing series of bench/series.
#
# usage: bench/report.sh [BUILD_DIR or kovrin binary]   (default: build)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
b=${1:-$root/build}
run=$root/bench/run_bench.sh
"$run" -b "$b" -l "$root/bench/largest_pairs.txt"
"$run" -b "$b" -l "$root/bench/t0_pairs.txt" -- -t0
"$run" -b "$b" -l "$root/bench/contingent_pairs.txt" -- -t0 -cod
for s in "$root"/bench/series/*.txt; do "$run" -b "$b" -g -l "$s"; done
