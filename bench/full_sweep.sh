#!/usr/bin/env bash
# Runs kovrin (default options) over every pair of the benchmark manifest and
# checks each written domain/problem pair structurally. CI runs only a subset
# (the smallest problem of each family).
#
# usage: bench/full_sweep.sh [BUILD_DIR]   (default: build)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
test_bin=$build/tests/test_output
[ -x "$test_bin" ] || { echo "no test binary at $test_bin (build the tests first)" >&2; exit 2; }
KOVRIN_FULL_SWEEP=1 exec "$test_bin" --gtest_filter='Benchmarks.*'
