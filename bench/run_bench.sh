#!/usr/bin/env bash
# Wall time, CPU time, peak memory and output size of kovrin on a list of
# benchmark pairs (default: the largest pairs of the corpus).
#
# usage: bench/run_bench.sh [-b BUILD_DIR] [-l PAIR_LIST] [-- kovrin options...]
#   BUILD_DIR  directory holding the kovrin binary (default: build)
#   PAIR_LIST  file with one "domain problem" pair per line, relative to the
#              benchmark folder (default: bench/largest_pairs.txt)
# The benchmark folder is $KOVRIN_BENCHMARKS or ../shared/benchmarks.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
list=$root/bench/largest_pairs.txt
while getopts "b:l:" opt; do
  case $opt in
    b) build=$(cd "$OPTARG" && pwd) ;;
    l) list=$OPTARG ;;
    *) sed -n '2,10p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
bin=$build/kovrin
benchmarks=${KOVRIN_BENCHMARKS:-$root/../shared/benchmarks}
[ -x "$bin" ] || { echo "no kovrin binary at $bin" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package 'time')" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-46s %4s %8s %8s %9s %9s %8s %8s\n' pair exit wall_s cpu_s peak_MiB out_MiB ground_s write_s
grep -v '^#' "$list" | while read -r dom prob; do
  [ -n "$dom" ] || continue
  rm -rf "$work"/run && mkdir "$work"/run
  (cd "$work"/run && /usr/bin/time -v -o ../time.txt "$bin" "$@" "$benchmarks/$dom" "$benchmarks/$prob" \
     > ../stdout.txt 2> ../stderr.txt)
  status=$(sed -n 's/.*Exit status: //p' "$work"/time.txt)
  [ -n "$status" ] || status=$(sed -n 's/.*terminated by signal \([0-9]*\).*/sig\1/p' "$work"/time.txt)
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work"/time.txt |
         awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.2f", s }')
  user=$(sed -n 's/.*User time (seconds): //p' "$work"/time.txt)
  sys=$(sed -n 's/.*System time (seconds): //p' "$work"/time.txt)
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work"/time.txt)
  out=$(cat "$work"/run/*.pddl 2>/dev/null | wc -c)
  # CPU seconds of the grounding phase and of the writer, from the phase lines
  ground=$(sed -n 's/^REGISTER: initialize() took \(.*\) secs$/\1/p' "$work"/stdout.txt)
  write=$(sed -n 's/^REGISTER: printNewPDDL() took \(.*\) secs$/\1/p' "$work"/stdout.txt)
  awk -v p="$prob" -v st="$status" -v w="$wall" -v u="$user" -v s="$sys" -v r="$rss" -v o="$out" \
    -v g="${ground:--}" -v wr="${write:--}" \
    'BEGIN { printf "%-46s %4s %8s %8.2f %9.1f %9.1f %8s %8s\n", p, st, w, u + s, r / 1024, o / 1048576, g, wr }'
done
