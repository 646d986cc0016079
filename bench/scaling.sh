#!/usr/bin/env bash
# Time and peak memory of kovrin on the two growing series of
# gen_scaling.sh, beside the output size (standard output and both files).
#
# usage: bench/scaling.sh [BUILD_DIR]   (default: build)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build}/kovrin
[ -x "$bin" ] || { echo "no kovrin binary at $bin" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package 'time')" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-12s %4s %8s %9s %9s\n' case exit cpu_s peak_MiB out_MiB
run() {
  local kind=$1 n=$2
  "$root/bench/gen_scaling.sh" "$kind" "$n" "$work"
  rm -rf "$work/run" && mkdir "$work/run"
  (cd "$work/run" && /usr/bin/time -v -o ../time.txt "$bin" "../$kind-d.pddl" "../$kind-$n-p.pddl" > stdout.txt 2> /dev/null)
  local st user sys rss out
  st=$(sed -n 's/.*Exit status: //p' "$work/time.txt")
  user=$(sed -n 's/.*User time (seconds): //p' "$work/time.txt")
  sys=$(sed -n 's/.*System time (seconds): //p' "$work/time.txt")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  out=$(cat "$work"/run/* | wc -c)
  awk -v c="$kind-$n" -v st="$st" -v u="$user" -v s="$sys" -v r="$rss" -v o="$out" \
    'BEGIN { printf "%-12s %4s %8.2f %9.1f %9.1f\n", c, st, u + s, r / 1024, o / 1048576 }'
}
for n in 100 200 300 600; do run wide $n; done
for n in 500 1000 2000 4000; do run oneof $n; done
