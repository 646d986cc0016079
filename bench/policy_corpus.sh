#!/usr/bin/env bash
# Runs kovrin-plan on the three smallest instances (by problem size) of every
# contingent family of the benchmark corpus, has kovrin-validate check each
# policy file it writes once more, and prints one line per pair: exit
# status, seconds, kovrin-validate's status, the policy's summary (or why
# there is none), then the totals.
#
# usage: bench/policy_corpus.sh [-b BUILD_DIR] [-t SECONDS] [-n PER_FAMILY] [-j JOBS] [-l PAIR_LIST] [-- PLAN_OPTIONS...]
set -uo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/.." && pwd)
bench=${KOVRIN_BENCHMARKS:-$here/../shared/benchmarks}
build=$here/build
limit=120
per_family=3
jobs=1
list=""
while getopts "b:t:n:j:l:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    t) limit=$OPTARG ;;
    n) per_family=$OPTARG ;;
    j) jobs=$OPTARG ;;
    l) list=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ "${1:-}" = "--" ] && shift
build=$(realpath "$build")
export build bench limit
export PLAN_OPTIONS="$*"

# domain file, problem file; smallest first. -l: "domain<TAB>problem" lines.
if [ -n "$list" ]; then
  pairs=$(cat "$list")
else
  pairs=$(tail -n +2 "$bench/MANIFEST.tsv" | awk -F'\t' '$1 ~ /^contingent/ {print $1"/"$2"\t"$13"\t"$4"\t"$5}' |
    sort -t$'\t' -k1,1 -k2,2n | awk -F'\t' -v n="$per_family" '{ if (++seen[$1] <= n) print $3"\t"$4 }')
fi

run_one() {
  local d=$1 p=$2 out err json rc vrc start end how
  out=$(mktemp) err=$(mktemp) json=$(mktemp --suffix=.json)
  start=$(date +%s.%N)
  timeout $((limit + 30)) "$build/kovrin-plan" --time-limit "$limit" --policy-json "$json" $PLAN_OPTIONS \
    "$bench/$d" "$bench/$p" >"$out" 2>"$err"
  rc=$?
  end=$(date +%s.%N)
  vrc=-
  if [ $rc -eq 0 ]; then
    "$build/kovrin-validate" --quiet "$bench/$d" "$bench/$p" "$json"
    vrc=$?
    how=$(grep -o 'policy of .*;' "$err" | head -n1)
  else
    how=$(grep -m1 -e 'no policy found' -e 'kovrin-plan: [^r]' "$err" | cut -c1-100)
  fi
  printf '%s\t%d\t%.2f\t%s\t%s\n' "$p" "$rc" "$(echo "$end - $start" | bc)" "$vrc" "$how"
  rm -f "$out" "$err" "$json"
}
export -f run_one

results=$(mktemp)
trap 'rm -f "$results"' EXIT
echo "$pairs" | while IFS=$'\t' read -r d p; do printf '%s\0%s\0' "$d" "$p"; done |
  xargs -0 -n2 -P "$jobs" bash -c 'run_one "$0" "$1"' | tee -a "${POLICY_CORPUS_LOG:-/dev/null}" >"$results"
sort "$results"
total=$(wc -l <"$results")
solved=$(awk -F'\t' '$2 == 0 && $4 == 0' "$results" | wc -l)
failed=$(awk -F'\t' '$2 == 0 && $4 != 0' "$results" | wc -l)
echo "pairs: $total  checked policies: $solved  policies failing kovrin-validate: $failed"
