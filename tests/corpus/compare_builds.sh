#!/usr/bin/env bash
# Compares two kovrin binaries over every pair of the benchmark corpus under
# each option family: exit status, standard output with the timing figures
# taken out, standard error and both written files must be identical.
#
# usage: tests/corpus/compare_builds.sh [-j JOBS] [-t SECONDS] [-n MAX_PAIRS] [-i REGEX] OLD NEW [FAMILY ...]
#   OLD, NEW: kovrin binaries (relsat must sit beside each, as it does in a build folder).
#   FAMILY: a quoted option list; put "--" before the families when the first begins with "-".
#   Without families, every family below. Families that carry a contingent
#   flag run on the contingent pairs only, the others on every pair.
#   -i REGEX: lines of standard output that match are left out on both sides
#   (an expected difference). The program's path on the CALL line never counts.
#   Runs that reach the time limit (default 60 s) count as equal when both do.
#   The results of a binary are kept by its checksum under
#   ${KOVRIN_COMPARE_CACHE:-/tmp/kovrin-compare}, so the build before a change is run once.
# Exit status: 0 when every run is identical, 1 otherwise.
set -uo pipefail
export LC_ALL=C
here=$(cd "$(dirname "$0")/../.." && pwd)
bench=${KOVRIN_BENCHMARKS:-$here/../shared/benchmarks}
timeout_s=60
jobs=2
max_pairs=0
ignore='^$'
while getopts "j:t:n:i:" opt; do
  case $opt in
    j) jobs=$OPTARG ;;
    t) timeout_s=$OPTARG ;;
    n) max_pairs=$OPTARG ;;
    i) ignore=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 2 ]; then
  sed -n '2,16p' "$0" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
shift 2
[ "${1:-}" = "--" ] && shift
families=("$@")
if [ ${#families[@]} -eq 0 ]; then
  families=("" "-t0" "-t0 -nr" "-t0 -s0" "-mac" "-mac -af" "-kp" "-npre" "-t0 -npre"
    "-t0 -mac" "-t0 -mog" "-t0 -ncb" "-t0 -sn" "-t0 -sc" "-t0 -fp" "-t0 -df"
    "-t0 -cod" "-t0 -cond" "-t0 -cod -cond" "-t0 -ckit -ckinl" "-t0 -cmr -cminl -cmit"
    "-t0 -ckinl -cfc" "-t0 -ass")
fi
[ -f "$bench/MANIFEST.tsv" ] || { echo "no benchmarks at $bench" >&2; exit 2; }

all_pairs=$(tail -n +2 "$bench/MANIFEST.tsv" | cut -f4,5)
if [ "$max_pairs" -gt 0 ]; then
  # An even spread over the manifest, so every suite is represented.
  n=$(echo "$all_pairs" | wc -l)
  step=$(( (n + max_pairs - 1) / max_pairs ))
  all_pairs=$(echo "$all_pairs" | awk -v s="$step" 'NR % s == 1 || s == 1')
fi
contingent_pairs=$(echo "$all_pairs" | awk -F'\t' '$1 ~ /^contingent/')

cache=${KOVRIN_COMPARE_CACHE:-/tmp/kovrin-compare}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One line per run: pair, status and checksums of the four outputs.
run_one() {  # binary domain problem family...
  local bin=$1 d=$2 p=$3 dir rc sums
  shift 3
  dir=$(mktemp -d -p "$work")
  (cd "$dir" && timeout "$timeout_s" "$bin" "$@" "$bench/$d" "$bench/$p" >out 2>err)
  rc=$?
  if [ $rc -eq 124 ]; then
    sums="timeout"
  else
    sed -E 's/ took [-+0-9.e]+ secs$/ took T secs/; s/^CALL: [^ ]*/CALL: kovrin/' "$dir/out" | grep -v -E "$ignore" >"$dir/out.n"
    sums=$(cd "$dir" && for f in out.n err new-d.pddl new-p.pddl; do
      if [ -f "$f" ]; then md5sum <"$f" | cut -c1-12; else echo "-"; fi
    done | tr '\n' ' ')
  fi
  printf '%s %s\t%s\t%s\n' "$d" "$p" "$rc" "$sums"
  rm -rf "$dir"
}
export -f run_one
export bench work timeout_s ignore

# Runs (or finds in the cache) one binary under one family.
results() {  # binary family -> path of its result file
  local bin=$1 fam=$2 key pairs file
  # The benchmark path is part of the key: standard output echoes it.
  key=$( (md5sum <"$bin"; echo "$fam $timeout_s $max_pairs $ignore $bench") | md5sum | cut -c1-16)
  file="$cache/$key.tsv"
  if [ ! -s "$file" ]; then
    mkdir -p "$cache"
    if [[ " $fam " =~ \ -c(od|ond|kit|kinl|mr|minl|mit|fc)\  || " $fam " == *" -ass "* ]]; then
      pairs=$contingent_pairs
    else
      pairs=$all_pairs
    fi
    # A file of its own until complete: two comparisons may fill one key at once.
    local partial
    partial=$(mktemp -p "$cache" "$key.XXXXXX")
    echo "$pairs" | while IFS=$'\t' read -r d p; do printf '%s\0%s\0%s\0' "$bin" "$d" "$p"; done |
      xargs -0 -n3 -P "$jobs" bash -c 'run_one "$0" "$1" "$2" '"$fam" | sort >"$partial" && mv "$partial" "$file"
  fi
  echo "$file"
}

status=0
for fam in "${families[@]}"; do
  a=$(results "$old" "$fam")
  b=$(results "$new" "$fam")
  runs=$(wc -l <"$a")
  if cmp -s "$a" "$b"; then
    printf 'same       %5d runs  [%s]\n' "$runs" "$fam"
  else
    status=1
    printf 'DIFFERENT  %5d runs  [%s]\n' "$runs" "$fam"
    # Which of status, stdout, stderr, domain, problem differ.
    join -t $'\t' "$a" "$b" | awk -F'\t' '$2 != $4 || $3 != $5 {
      split($3, x, " "); split($5, y, " "); what = ($2 != $4) ? "status " $2 "->" $4 : "";
      n = split("stdout stderr domain problem", names, " ");
      for (i = 1; i <= n; i++) if (x[i] != y[i]) what = what " " names[i];
      print "    " $1 ":" what }' | head -n 20
  fi
done
exit $status
