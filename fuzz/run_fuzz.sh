#!/usr/bin/env bash
# Fuzzes kovrin with AFL++ on an instrumented ASan/UBSan build, feeding
# arbitrary bytes as the problem file (with a fixed domain) and as the domain
# file (with a fixed problem), then prints a summary of each campaign.
#
# usage: fuzz/run_fuzz.sh [-p] [-c problem|domain] [SECONDS]
#   SECONDS  wall-clock budget of the whole run (default 3600). The campaigns
#            run one after the other and share it, or side by side with -p
#            (one core each) and each gets all of it.
#   -c NAME  run only that campaign.
# Output in fuzz/out/<campaign>/ (afl-fuzz layout: queue/, crashes/, hangs/).
# A campaign whose output directory exists is resumed.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fuzz="$root/fuzz"
out="$fuzz/out"
bench="$root/../shared/benchmarks"
build="$root/build-afl"
bin="$build/kovrin"

parallel=0
only=""
while getopts "pc:" opt; do
  case $opt in
    p) parallel=1 ;;
    c) only=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
budget=${1:-3600}
campaigns=(problem domain)
[ -n "$only" ] && campaigns=("$only")
for c in "${campaigns[@]}"; do
  case $c in problem|domain) ;; *) echo "unknown campaign: $c" >&2; exit 2 ;; esac
done

# (a) AFL++ itself.
if ! command -v afl-fuzz >/dev/null || ! command -v afl-clang-fast++ >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update && apt-get install -y afl++ || exit 2
fi

# (b) Instrumented build. afl-cc reads these at compile time; ASan and UBSan
# turn memory errors and undefined behaviour into crashes afl-fuzz records.
mkdir -p "$out"
export AFL_USE_ASAN=1 AFL_USE_UBSAN=1 AFL_QUIET=1
if [ ! -f "$build/build.ninja" ]; then
  CC=afl-clang-fast CXX=afl-clang-fast++ cmake -S "$root" -B "$build" -G Ninja \
    -DKOVRIN_TESTS=OFF -DKOVRIN_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || exit 2
fi
cmake --build "$build" --target kovrin -j2 >"$out/build.log" 2>&1 || { cat "$out/build.log"; exit 2; }
unset AFL_USE_ASAN AFL_USE_UBSAN AFL_QUIET

# afl-fuzz needs abort_on_error and no symbolizer; leaks are not faults here
# (nothing is freed before exit). RSS is capped so a blow-up is recorded
# instead of starving the machine.
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:hard_rss_limit_mb=4096:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:symbolize=0
export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1 AFL_AUTORESUME=1
export AFL_NO_AFFINITY=1

fixed_domain="$fuzz/fixed/domain.pddl"
fixed_problem="$fuzz/fixed/problem.pddl"

# The command line of a campaign, with @@ for the fuzzed file.
target_args() {
  case $1 in
    problem) echo "$fixed_domain @@" ;;
    domain) echo "@@ $fixed_problem" ;;
  esac
}

# Comments dropped and blank runs folded: same tokens, fewer bytes to mutate.
squeeze() { sed 's/;.*//' "$1" | tr -s ' \t' | grep -v '^[[:space:]]*$'; }

# (c) Seeds: the smallest domain and the smallest problem of every family
# (under 10 KB once squeezed), the fixed pair, and for the problem campaign
# also domain+problem files of other families (either file may hold both).
make_seeds() {
  local c=$1 raw="$out/$c.seeds-raw" dst="$out/$c.seeds"
  rm -rf "$raw" "$dst"; mkdir -p "$raw"
  local col=5
  [ "$c" = domain ] && col=4
  tail -n +2 "$bench/MANIFEST.tsv" | awk -F'\t' -v col=$col '{print $2"\t"$col"\t"$4"\t"$5}' | sort -u |
    while IFS=$'\t' read -r fam f d p; do
      printf '%s\t%s\t%s\t%s\t%s\n' "$(stat -c %s "$bench/$f")" "$fam" "$f" "$d" "$p"
    done | sort -t$'\t' -k2,2 -k1,1n | awk -F'\t' '!seen[$2]++' >"$raw/list"
  local n=0
  while IFS=$'\t' read -r _ fam f d p; do
    n=$((n + 1))
    squeeze "$bench/$f" >"$raw/$n-$fam.pddl"
    if [ "$c" = problem ]; then
      { squeeze "$bench/$d"; squeeze "$bench/$p"; } >"$raw/$n-$fam-both.pddl"
    fi
  done <"$raw/list"
  rm "$raw/list"
  if [ "$c" = problem ]; then cp "$fixed_problem" "$raw/0-fixed.pddl"; else cp "$fixed_domain" "$raw/0-fixed.pddl"; fi
  find "$raw" -type f -size +10k -delete
  # Keep only seeds that add coverage.
  local args; args=$(target_args "$c")
  local scratch="$out/$c.scratch"   # afl-cmin refuses to run under /tmp
  mkdir -p "$scratch"
  (cd "$scratch" && afl-cmin -m none -t 5000 -i "$raw" -o "$dst" -- "$bin" $args >"$out/$c.cmin.log" 2>&1)
  if [ ! -d "$dst" ] || [ -z "$(ls -A "$dst" 2>/dev/null)" ]; then
    echo "afl-cmin failed, using all seeds (see $out/$c.cmin.log)" >&2
    rm -rf "$dst"; cp -r "$raw" "$dst"
  fi
  rm -rf "$raw"
  echo "$c: $(ls "$dst" | wc -l) seeds"
}

# (d) One campaign. Each execution writes new-d.pddl and new-p.pddl into
# the working directory, so afl-fuzz runs in a scratch directory.
run_campaign() {
  local c=$1 seconds=$2 args
  args=$(target_args "$c")
  mkdir -p "$out/$c.scratch"
  (cd "$out/$c.scratch" &&
    afl-fuzz -i "$out/$c.seeds" -o "$out/$c" -m none -t 2000 -x "$fuzz/pddl.dict" -V "$seconds" \
      -- "$bin" $args >"$out/$c.log" 2>&1)
  echo "$c: afl-fuzz ended with status $? (log: $out/$c.log)"
}

# Runs one saved input outside afl-fuzz and names what happened to it.
classify() {  # campaign file
  local args dir rc why
  args=$(target_args "$1"); args=${args//@@/$2}
  dir=$(mktemp -d)
  (cd "$dir" && ASAN_OPTIONS=detect_leaks=0:symbolize=1:hard_rss_limit_mb=4096 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 timeout 10 "$bin" $args >out 2>err)
  rc=$?
  if [ $rc -eq 124 ]; then why="TIMEOUT"
  elif grep -q -E '^(SUMMARY|ERROR): (Address|Undefined|Leak)Sanitizer|runtime error:' "$dir/err"; then
    why="SANITIZER: $(grep -m1 -E 'SUMMARY|runtime error:' "$dir/err" | cut -c1-150)"
  elif [ $rc -ge 128 ]; then why="SIGNAL $((rc - 128))"
  elif [ $rc -eq 3 ]; then why="INTERNAL: $(tail -n1 "$dir/err" | cut -c1-150)"
  elif [ $rc -ne 0 ]; then
    why=$( (grep -h -m1 -E 'FA[L]?TAL|ERROR|error|not supported|stack overflow' "$dir/err" "$dir/out" || tail -n1 "$dir/err") | head -n1)
    why="EXIT $rc: $(echo "${why//"$2"/FILE}" | sed -E 's/[0-9]+/N/g; s/variable [?][^ ]* is not in scope in schema .*/variable ?V is not in scope in schema S/; s/ for [^ ]*$/ for X/' | cut -c1-120)"
  else why="EXIT 0"
  fi
  rm -rf "$dir"
  echo "$why"
}

# (e) Summary from fuzzer_stats, then every crash and hang replayed, and the
# exit statuses of the queue grouped by cause (exit 3 is an internal error).
summary() {
  local c=$1 stats="$out/$1/default/fuzzer_stats" f
  echo "== campaign $c ($(target_args "$c"))"
  if [ ! -f "$stats" ]; then echo "no fuzzer_stats (see $out/$c.log)"; return; fi
  awk -F' *: ' '$1 ~ /^(run_time|execs_done|execs_per_sec|corpus_count|corpus_found|bitmap_cvg|edges_found|total_edges|saved_crashes|saved_hangs|unique_crashes|unique_hangs|stability)$/ {printf "  %-14s %s\n", $1, $2}' "$stats"
  for kind in crashes hangs; do
    for f in "$out/$c/default/$kind"/id:*; do
      [ -e "$f" ] || continue
      printf '  %s %s\n    -> %s\n' "$kind" "${f#"$out/"}" "$(classify "$c" "$f")"
    done
  done
  echo "  queue exits by cause:"
  for f in "$out/$c/default/queue"/id:*; do
    [ -e "$f" ] && classify "$c" "$f"
  done | sort | uniq -c | sort -rn | sed 's/^/   /'
}

for c in "${campaigns[@]}"; do make_seeds "$c"; done
if [ $parallel -eq 1 ]; then
  for c in "${campaigns[@]}"; do run_campaign "$c" "$budget" & done
  wait
else
  share=$((budget / ${#campaigns[@]}))
  for c in "${campaigns[@]}"; do run_campaign "$c" "$share"; done
fi
for c in "${campaigns[@]}"; do summary "$c"; done
