#!/usr/bin/env bash
# Time and memory of kovrin on a list of benchmark pairs, beside a floor
# measured in the same run: reading both input files and writing as many
# bytes as kovrin wrote (both files and its standard output), into the same
# temporary folder.
#
# usage: bench/run_bench.sh [-b BUILD_DIR] [-l PAIR_LIST] [-g] [-f] [-- kovrin options...]
#   BUILD_DIR  directory holding the kovrin binary, or the binary (default: build)
#   PAIR_LIST  file with one "domain problem" pair per line, relative to the
#              benchmark folder (default: bench/largest_pairs.txt); a line
#              "# options: ..." gives the options when none are passed
#   -g         the list is a growing series: also print how time and memory
#              grow with the output size
#   -f         the output counts both files only, not the standard output
#              (nor does the floor write it)
# The benchmark folder is $KOVRIN_BENCHMARKS or ../shared/benchmarks.
# Columns: exit status, wall and CPU seconds, floor seconds (wall), ratio
# max(wall, cpu) / floor, peak resident MiB, output MiB, the
# memory bound 4 * output + 50 MiB, and the CPU seconds of grounding and of
# the writer from the phase lines.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build
list=$root/bench/largest_pairs.txt
growth=0
with_stdout=1
while getopts "b:l:gf" opt; do
  case $opt in
    b) build=$(realpath "$OPTARG") ;;
    l) list=$OPTARG ;;
    g) growth=1 ;;
    f) with_stdout=0 ;;
    *) sed -n '2,20p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
bin=$build/kovrin
[ -d "$build" ] || bin=$build
benchmarks=${KOVRIN_BENCHMARKS:-$root/../shared/benchmarks}
[ -x "$bin" ] || { echo "no kovrin binary at $bin" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package 'time')" >&2; exit 2; }
# A list may name its options in a line "# options: ..."; the command line wins.
if [ $# -eq 0 ]; then
  listed=$(sed -n 's/^# options: *//p' "$list" | head -n 1)
  [ -z "$listed" ] || set -- $listed
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

now() { date +%s%N; }

# Wall seconds of reading the inputs and writing files of the given sizes;
# the best of three, so that one disturbed run does not set it.
floor() {
  local dom=$1 prob=$2 dsize=$3 psize=$4 osize=$5 best= t0 t1 i
  for i in 1 2 3; do
    rm -f "$work"/run/floor-*
    t0=$(now)
    cat "$dom" "$prob" > /dev/null
    head -c "$dsize" /dev/zero > "$work"/run/floor-d
    head -c "$psize" /dev/zero > "$work"/run/floor-p
    head -c "$osize" /dev/zero > "$work"/run/floor-o
    t1=$(now)
    [ -z "$best" ] || [ $((t1 - t0)) -lt "$best" ] && best=$((t1 - t0))
  done
  rm -f "$work"/run/floor-*
  awk -v n="$best" 'BEGIN { printf "%.4f", n / 1e9 }'
}

echo "options: '$*'  list: $(basename "$list")"
printf '%-34s %4s %7s %7s %7s %6s %8s %7s %8s %7s %7s\n' \
  pair exit wall_s cpu_s floor_s ratio peak_MiB out_MiB mem_lim ground wrt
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
  dsize=$(cat "$work"/run/*-d.pddl 2>/dev/null | wc -c)
  psize=$(cat "$work"/run/*-p.pddl 2>/dev/null | wc -c)
  osize=0
  [ "$with_stdout" = 0 ] || osize=$(wc -c < "$work"/stdout.txt)
  rm -f "$work"/run/*.pddl
  fl=$(floor "$benchmarks/$dom" "$benchmarks/$prob" "$dsize" "$psize" "$osize")
  ground=$(sed -n 's/^REGISTER: initialize() took \(.*\) secs$/\1/p' "$work"/stdout.txt)
  write=$(sed -n 's/^REGISTER: printNewPDDL() took \(.*\) secs$/\1/p' "$work"/stdout.txt)
  name=${prob#*/}
  awk -v p="$name" -v st="$status" -v w="$wall" -v u="$user" -v s="$sys" -v r="$rss" -v o=$((dsize + psize + osize)) \
    -v f="$fl" -v g="${ground:--}" -v wr="${write:--}" -v gr="$growth" -v out="$work/series" '
    BEGIN {
      cpu = u + s; t = w > cpu ? w : cpu; om = o / 1048576; pm = r / 1024; lim = 4 * om + 50
      ratio = f > 0 ? t / f : 0
      printf "%-34s %4s %7.2f %7.2f %7.4f %6.1f %8.1f %7.1f %7.1f%s %7.3f %7.3f\n", \
        substr(p, length(p) > 34 ? length(p) - 33 : 1), st, w, cpu, f, ratio, pm, om, lim, \
        (pm <= lim ? " " : "!"), g, wr
      if (gr) printf "%s %f %f %f\n", p, om, cpu, pm >> out
    }'
done
if [ "$growth" = 1 ] && [ -s "$work/series" ]; then
  # Between consecutive members: the exponent e with time ~ output^e (and
  # the same for memory); e <= 1 is at most linear growth.
  awk '
    { n++; name[n] = $1; o[n] = $2; t[n] = $3; m[n] = $4 }
    END {
      printf "growth: %-26s %9s %9s %9s %8s %8s\n", "step", "out_x", "cpu_x", "mem_x", "cpu_exp", "mem_exp"
      for (i = 2; i <= n; i++) {
        if (o[i-1] <= 0 || o[i] <= o[i-1]) continue
        ox = o[i] / o[i-1]; tx = t[i-1] > 0 ? t[i] / t[i-1] : 0; mx = m[i-1] > 0 ? m[i] / m[i-1] : 0
        te = tx > 0 && t[i-1] >= 0.05 ? sprintf("%8.2f", log(tx) / log(ox)) : "       -"
        me = mx > 0 ? sprintf("%8.2f", log(mx) / log(ox)) : "       -"
        printf "growth: %-26s %9.2f %9.2f %9.2f %s %s\n", substr(name[i], 1, 26), ox, tx, mx, te, me
      }
      if (n > 1 && o[n] > o[1]) {
        printf "growth: whole series: cpu/MiB %.3f -> %.3f s, peak/MiB %.1f -> %.1f\n", \
          t[1] / o[1], t[n] / o[n], m[1] / o[1], m[n] / o[n]
      }
    }' "$work/series"
fi
