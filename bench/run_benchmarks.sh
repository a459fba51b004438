#!/usr/bin/env bash
# Whole-run benchmarks on generated realistic tables of two kinds: the reference engine against
# the fast one on 20,000 cases, then time and peak memory of whole runs on 20,000, 100,000 and
# 1,000,000 cases (and, when asked, 3,000,000 and 10,000,000), then the default number of workers
# against one, on an idle machine and with another process keeping a processor busy. Figures
# only, no pass or fail.
#
#   bench/run_benchmarks.sh [largest case count, default 1000000; 3000000 or 10000000 add the
#                            national and global map sizes: 7.8 GB of table and 5 GB of memory]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
largest=${1:-1000000}
"$root/scripts/setup.sh" test
build=$("$root/scripts/build.sh" bench)
data="$root/build/bench-data"
mkdir -p "$data"

# mixed: the generator's defaults (about one level per 27 cells). ordered: one family, spread
# falling where the mean rises, little noise, four decimals (about one level per 7 cells).
declare -A kindOptions=(
  [mixed]=""
  [ordered]="--family lognormal --spread-follows-mean 1 --jitter 0.02 --decimals 4"
)

# fine: the ordered kind with five decimals and less noise the more cells, which keeps about one
# strict level per 7 cells at any size (142,000 levels at 1,000,000 cells, 1.6 million at
# 10,000,000), where ordered tables have one per 41 at 1,000,000.
kindOptions[fine]="--fine"
# distinct: the fine kind without repeated cells. Under weak dominance repeated cells stop the run
# within a few sweeps; without them the default command runs for thousands of sweeps.
kindOptions[distinct]="${kindOptions[fine]} --repeat-share 0"

table() {  # table KIND CASES -> path of a cached 99-column table; its link file lies beside it
  local kind=$1 cases=$2 path="$data/${1}_$2.txt"
  if [[ ! -s $path ]]; then
    # shellcheck disable=SC2086
    "$build/bench/generate_table" --cases "$cases" --columns 99 --seed 1 ${kindOptions[$kind]} --output "$path"
  fi
  if [[ ! -s $data/links_$cases.txt ]]; then
    awk -v n="$cases" 'BEGIN { print "cells\t" n; for (i = 0; i < n; ++i) print "cell\t" i }' > "$data/links_$cases.txt"
  fi
  echo "$path"
}

wholeRun() {  # wholeRun TABLE CASES OPTIONS... -> prints "SECONDS PEAK_KB" of one run
  local path=$1 cases=$2 out
  shift 2
  out=$(mktemp -d)
  /usr/bin/time -f "%e %M" -o "$out/time.txt" "$build/velmor" "$@" "$path" "$out/run_" "$data/links_$cases.txt" \
    > "$out/console.txt" 2>&1
  cat "$out/time.txt"
  rm -rf "$out"
}

echo "== micro-benchmarks"
"$build/bench/micro_benchmarks" --benchmark_min_time=0.2

for kind in mixed ordered; do
  echo
  echo "== reference engine against the fast engine, $kind table, 20,000 x 99"
  small=$(table "$kind" 20000)
  for options in "--direction 2" "--order 4 --direction 2" "--direction 0"; do
    # shellcheck disable=SC2086
    report=$("$build/bench/compare_engines" "$small" $options)
    echo "$report"
    # The whole run with the reference engine in place of the fast one: the same run, longer by
    # the difference of the engines' times.
    # shellcheck disable=SC2086
    read -r seconds _ < <(wholeRun "$small" 20000 $options)
    awk -v whole="$seconds" '/reference engine/ { reference = $3 } /fast engine/ { fast = $3 }
      END { printf "  whole run %.3f s, with the reference engine %.2f s: ratio %.1fx\n", whole,
            whole - fast + reference, (whole - fast + reference) / whole }' <<< "$report"
  done
done

for kind in mixed ordered fine; do
  echo
  echo "== whole runs, $kind tables (--direction 2)"
  for cases in 20000 100000 1000000; do
    (( cases > largest )) && break
    path=$(table "$kind" "$cases")
    read -r seconds peak < <(wholeRun "$path" "$cases" --direction 2)
    echo "$cases cases: $seconds s, peak $peak KB"
  done
done

# The default command (weak dominance) on the tables with the most levels and no repeated cells.
echo
echo "== whole runs, distinct tables (default direction, weak)"
for cases in 20000 100000 1000000; do
  (( cases > largest )) && break
  path=$(table distinct "$cases")
  read -r seconds peak < <(wholeRun "$path" "$cases")
  echo "$cases cases: $seconds s, peak $peak KB"
done

# National and global maps: the quiet strict run (the sort route), the same with a run report, the
# default command (weak) and, up to 3,000,000 cells, the strict run with its window counts shown.
echo
echo "== large fine tables"
for cases in 1000000 3000000 10000000; do
  (( cases > largest )) && break
  (( cases < 3000000 && largest < 3000000 )) && continue
  path=$(table fine "$cases")
  read -r seconds peak < <(wholeRun "$path" "$cases" --quiet --direction 2)
  echo "$cases cases, --quiet --direction 2: $seconds s, peak $peak KB"
  read -r seconds peak < <(wholeRun "$path" "$cases" --quiet --direction 2 --report "$data/report.json")
  echo "$cases cases, --quiet --direction 2 --report: $seconds s, peak $peak KB"
  read -r seconds peak < <(wholeRun "$path" "$cases")
  echo "$cases cases, default: $seconds s, peak $peak KB"
  if (( cases <= 3000000 )); then
    read -r seconds peak < <(wholeRun "$path" "$cases" --direction 2)
    echo "$cases cases, --direction 2 (window counts shown): $seconds s, peak $peak KB"
  fi
done

# Every worker of the default count against one, in the same minute: on an idle machine, then with
# one other process keeping a processor busy, as on a laptop, a shared server or a CI runner.
busyRatios() {  # busyRatios LABEL TABLE CASES OPTIONS...
  local label=$1 path=$2 cases=$3 default single
  shift 3
  read -r default _ < <(wholeRun "$path" "$cases" "$@")
  read -r single _ < <(wholeRun "$path" "$cases" "$@" --threads 1)
  awk -v label="$label" -v d="$default" -v s="$single" \
    'BEGIN { printf "  %s: default %.2f s, one thread %.2f s, ratio %.2f\n", label, d, s, d / s }'
}

echo
echo "== default workers against one thread (--direction 2; ratio: default / one thread)"
for kind in mixed ordered; do
  for cases in 20000 100000; do
    (( cases > largest )) && break
    path=$(table "$kind" "$cases")
    for engine in windows sort; do
      busyRatios "$kind $cases, $engine, idle" "$path" "$cases" --direction 2 --engine "$engine"
      yes > /dev/null &
      competitor=$!
      trap 'kill "$competitor" 2>/dev/null' EXIT
      busyRatios "$kind $cases, $engine, one processor busy" "$path" "$cases" --direction 2 --engine "$engine"
      kill "$competitor"
      wait "$competitor" 2>/dev/null || true
      trap - EXIT
    done
  done
done
