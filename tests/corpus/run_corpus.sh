#!/usr/bin/env bash
# Runs kovrin over every domain/problem pair of the benchmark corpus under each
# option family and reports crashes, sanitizer reports, internal errors
# (exit 3), time-outs and the other non-zero exits grouped by cause.
#
# usage: tests/corpus/run_corpus.sh [-b BINARY] [-t SECONDS] [-n MAX_PAIRS] [-j JOBS] [-c] [FAMILY ...]
#   FAMILY is a quoted option list, e.g. "" (defaults) or "-t0 -cod"; put "--"
#   before families that begin with "-". Without families: "" (defaults),
#   "-mac", "-mac -af" (merge actions) and "-kp" (dynamic labels).
#   "-npre" and "-t0 -npre" translate the pairs with negated preconditions on
#   changed atoms that the others refuse.
#   -c runs only the contingent pairs and, without families, the contingent
#   option families:
#     "-t0 -cod" "-t0 -cond" "-t0 -cod -cond" "" "-t0 -ckit -ckinl"
#     "-t0 -cmr -cminl -cmit" "-t0 -ckinl -cfc" "-t0 -ass"
#   Without -b a sanitizer build (ASan + UBSan) is made in build-asan.
set -uo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
bench="$here/../shared/benchmarks"
binary=""
timeout_s=120
max_pairs=0
jobs=2
only_contingent=0
while getopts "b:t:n:j:c" opt; do
  case $opt in
    b) binary=$OPTARG ;;
    t) timeout_s=$OPTARG ;;
    n) max_pairs=$OPTARG ;;
    j) jobs=$OPTARG ;;
    c) only_contingent=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
families=("$@")
# Option families that are built; later stages add theirs here.
if [ ${#families[@]} -eq 0 ]; then
  if [ "$only_contingent" -eq 1 ]; then
    families=("-t0 -cod" "-t0 -cond" "-t0 -cod -cond" "" "-t0 -ckit -ckinl" "-t0 -cmr -cminl -cmit" "-t0 -ckinl -cfc"
      "-t0 -ass")
  else
    families=("" "-mac" "-mac -af" "-kp")
  fi
fi

if [ -z "$binary" ]; then
  cmake -S "$here" -B "$here/build-asan" -G Ninja -DKOVRIN_SANITIZE=ON -DKOVRIN_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null && cmake --build "$here/build-asan" --target kovrin -j2 >/dev/null || exit 2
  binary="$here/build-asan/kovrin"
fi
binary=$(realpath "$binary")

if [ "$only_contingent" -eq 1 ]; then
  pairs=$(tail -n +2 "$bench/MANIFEST.tsv" | awk -F'\t' '$1 ~ /^contingent/' | cut -f4,5)
else
  pairs=$(tail -n +2 "$bench/MANIFEST.tsv" | cut -f4,5)
fi
if [ "$max_pairs" -gt 0 ]; then
  # An even spread over the manifest, so every suite is represented.
  n=$(echo "$pairs" | wc -l)
  step=$(( (n + max_pairs - 1) / max_pairs ))
  pairs=$(echo "$pairs" | awk -v s="$step" 'NR % s == 1 || s == 1')
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:exitcode=99
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:exitcode=99

run_one() {  # family domain problem
  local fam=$1 d=$2 p=$3 dir
  dir=$(mktemp -d -p "$work")
  (cd "$dir" && timeout "$timeout_s" "$binary" $fam "$bench/$d" "$bench/$p" >out 2>err)
  local rc=$?
  local why=""
  if [ $rc -eq 124 ]; then why="TIMEOUT"
  elif grep -q -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$dir/err"; then
    why="SANITIZER: $(grep -h -m1 -E 'SUMMARY|runtime error:' "$dir/err" | cut -c1-150)"
  elif [ $rc -ge 128 ] || [ $rc -eq 99 ]; then why="CRASH($rc)"
  elif [ $rc -eq 3 ]; then why="INTERNAL: $(tail -n1 "$dir/err" | cut -c1-150)"
  elif [ $rc -ne 0 ]; then
    # First error line, with paths, numbers and names folded so equal causes group.
    why=$( (grep -h -m1 -E 'FA[L]?TAL|ERROR|error|not supported|stack overflow' "$dir/err" "$dir/out" || tail -n1 "$dir/err") | head -n1)
    why="EXIT $rc: $(echo "$why" | sed -E "s#$bench/##g; s/[0-9]+/N/g; s/for (var|name) = .*/for \\1 = X/; s/variable [?][^ ]* is not in scope in schema .*/variable ?V is not in scope in schema S/; s/ for [^ ]*\$/ for X/" | cut -c1-120)"
  fi
  if [ -n "$why" ]; then
    printf '%s\t[%s]\t%s %s\n' "$why" "$fam" "$d" "$p"
  fi
  rm -rf "$dir"
}
export -f run_one
export binary bench work timeout_s

report="$work/report"
for fam in "${families[@]}"; do
  echo "$pairs" | while IFS=$'\t' read -r d p; do printf '%s\0%s\0%s\0' "$fam" "$d" "$p"; done |
    xargs -0 -n3 -P "$jobs" bash -c 'run_one "$0" "$1" "$2"' >>"$report"
done

total=$(echo "$pairs" | wc -l)
echo "pairs per family: $total; families: ${#families[@]}"
if [ -s "$report" ]; then
  echo "== non-zero exits by cause"
  cut -f1,2 "$report" | sort | uniq -c | sort -rn
  echo "== details"
  sort "$report"
fi
bad=$(grep -c -E '^(TIMEOUT|SANITIZER|CRASH|INTERNAL)' "$report" 2>/dev/null || true)
echo "crashes, sanitizer reports, internal errors and time-outs: ${bad:-0}"
[ "${bad:-0}" -eq 0 ]
