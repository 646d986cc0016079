#!/usr/bin/env bash
# Runs kovrin-plan on the three smallest instances (by problem size) of every
# conformant family of the benchmark corpus and prints one line per pair:
# exit status, seconds, plan length and the configuration that solved it,
# then the totals. -f keeps the families (suite/domain) that match an
# extended regular expression; options after -- go to kovrin-plan (e.g.
# `-- --mode sample`). Status 1 with "no conformant plan exists" counts apart.
#
# usage: bench/plan_corpus.sh [-b KOVRIN_PLAN] [-t SECONDS] [-n PER_FAMILY] [-j JOBS] [-f FAMILIES] [-- PLAN_OPTIONS...]
set -uo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${KOVRIN_BENCHMARKS:-$here/../shared/benchmarks}
binary=$here/build/kovrin-plan
limit=60
per_family=3
jobs=1
families=.
while getopts "b:t:n:j:f:" opt; do
  case $opt in
    b) binary=$OPTARG ;;
    t) limit=$OPTARG ;;
    n) per_family=$OPTARG ;;
    j) jobs=$OPTARG ;;
    f) families=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ "${1:-}" = "--" ] && shift
binary=$(realpath "$binary")
export binary bench limit
export PLAN_OPTIONS="$*"

# suite/domain, problem bytes, domain file, problem file; smallest first.
pairs=$(tail -n +2 "$bench/MANIFEST.tsv" | awk -F'\t' '$1 ~ /^conformant/ {print $1"/"$2"\t"$13"\t"$4"\t"$5}' |
  awk -F'\t' -v f="$families" '$1 ~ f' |
  sort -t$'\t' -k1,1 -k2,2n | awk -F'\t' -v n="$per_family" '{ if (++seen[$1] <= n) print $3"\t"$4 }')

run_one() {
  local d=$1 p=$2 out err rc start end steps how
  out=$(mktemp) err=$(mktemp)
  start=$(date +%s.%N)
  timeout $((limit + 30)) "$binary" --time-limit "$limit" $PLAN_OPTIONS "$bench/$d" "$bench/$p" >"$out" 2>"$err"
  rc=$?
  end=$(date +%s.%N)
  steps=$(grep -c . "$out")
  how=$(grep -o 'solved by .*' "$err" | head -n1)
  [ $rc -ne 0 ] && how=$(grep -m1 -E '^  |no conformant plan exists' "$err" | cut -c1-100)
  printf '%s\t%d\t%.2f\t%s\t%s\n' "$p" "$rc" "$(echo "$end - $start" | bc)" "$steps" "$how"
  rm -f "$out" "$err"
}
export -f run_one

results=$(mktemp)
trap 'rm -f "$results"' EXIT
echo "$pairs" | while IFS=$'\t' read -r d p; do printf '%s\0%s\0' "$d" "$p"; done |
  xargs -0 -n2 -P "$jobs" bash -c 'run_one "$0" "$1"' | tee -a "${PLAN_CORPUS_LOG:-/dev/null}" >"$results"
sort "$results"
total=$(wc -l <"$results")
solved=$(awk -F'\t' '$2 == 0' "$results" | wc -l)
median=$(awk -F'\t' '$2 == 0 {print $3}' "$results" | sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]; else print "-"}')
unsolvable=$(grep -c 'no conformant plan exists' "$results")
echo "pairs: $total  solved (checked valid): $solved  proved without a conformant plan: $unsolvable  median seconds of the solved: $median"
