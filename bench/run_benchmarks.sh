#!/usr/bin/env bash
# Whole-run benchmarks on generated realistic tables: the reference engine against the fast one
# on 20,000 cases, then time and peak memory of whole runs on 20,000, 100,000 and 1,000,000
# cases. Figures only, no pass or fail.
#
#   bench/run_benchmarks.sh [largest case count, default 1000000]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
largest=${1:-1000000}
"$root/scripts/setup.sh"
build=$("$root/scripts/build.sh" bench)
data="$root/build/bench-data"
mkdir -p "$data"

table() {  # table CASES -> path of a cached 99-column table and its link file
  local cases=$1 path="$data/table_$1.txt"
  if [[ ! -s $path ]]; then
    "$build/bench/generate_table" --cases "$cases" --columns 99 --seed 1 --output "$path"
    awk -v n="$cases" 'BEGIN { print "cells\t" n; for (i = 0; i < n; ++i) print "cell\t" i }' > "$data/links_$1.txt"
  fi
  echo "$path"
}

echo "== micro-benchmarks"
"$build/bench/micro_benchmarks" --benchmark_min_time=0.2

echo
echo "== reference engine against the fast engine, 20,000 x 99"
small=$(table 20000)
for options in "--direction 2" "--order 4 --direction 2" "--direction 0"; do
  # shellcheck disable=SC2086
  "$build/bench/compare_engines" "$small" $options
done

echo
echo "== whole runs (--direction 2)"
for cases in 20000 100000 1000000; do
  (( cases > largest )) && break
  path=$(table "$cases")
  out=$(mktemp -d)
  /usr/bin/time -f "$cases cases: %e s, peak %M KB" \
    "$build/velmor" --direction 2 "$path" "$out/run_" "$data/links_$cases.txt" > "$out/console.txt"
  rm -rf "$out"
done
