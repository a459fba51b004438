#!/usr/bin/env bash
# The program on MPI over 1 to 4 processes on this machine (mpirun --oversubscribe) against the
# program alone: the console, the error stream and every result file, byte for byte (dates
# masked), on the examples, the 20,000-cell tables in every order and strict direction, the raster
# stack, a table whose rows are 30% zeros, and the 1,000,000-cell table; then, when asked, the
# 10,000,000-cell table through bench/slurm_rank.sh on 4 processes of one worker each, with the
# time and peak memory of each process against the program alone. Prints one line per comparison.
#
#   bench/compare_processes.sh [10000000]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
largest=${1:-1000000}
"$root/scripts/setup.sh" test
build=$("$root/scripts/build.sh" cluster)
generator="$root/build/bench-generator"
mkdir -p "$generator"
g++ -std=c++20 -O2 "$root/bench/generate_table.cpp" -o "$generator/generate_table"
data="$root/build/bench-data"
mkdir -p "$data"
# Open MPI refuses root unless told; these machines build as root.
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1

table() {  # table NAME CASES GENERATOR_OPTIONS... -> path of a cached 99-column table and its links
  local name=$1 cases=$2 path="$data/${1}_$2.txt"
  shift 2
  [[ -s $path ]] || "$generator/generate_table" --cases "$cases" --columns 99 --seed 1 "$@" --output "$path"
  [[ -s $data/links_$cases.txt ]] ||
    awk -v n="$cases" 'BEGIN { print "cells\t" n; for (i = 0; i < n; ++i) print "cell\t" i }' > "$data/links_$cases.txt"
  echo "$path"
}

masked() { sed -E 's#[0-9]+/[0-9]+/[0-9]+ at [0-9]+:[0-9]+:[0-9]+#<time>#g' "$1"; }

# compare LABEL PROCESSES ARGUMENTS... (with {prefix} for the output prefix): runs alone (sorting
# when over several) and over the processes, and prints whether everything is the same.
compare() {
  local label=$1 processes=$2 out word
  shift 2
  out=$(mktemp -d)
  local alone=() over=()
  for word in "$@"; do
    alone+=("${word//\{prefix\}/$out/alone_}")
    over+=("${word//\{prefix\}/$out/over_}")
  done
  ((processes > 1)) && alone=(--engine sort "${alone[@]}")
  "$build/velmor" "${alone[@]}" > "$out/alone.out" 2> "$out/alone.err" || true
  mpirun --oversubscribe -np "$processes" "$build/velmor" "${over[@]}" > "$out/over.out" 2> "$out/over.err" || true
  local differ=()
  cmp -s <(masked "$out/alone.out") <(masked "$out/over.out") || differ+=(console)
  cmp -s "$out/alone.err" "$out/over.err" || differ+=(errors)
  local files=0 file
  for file in "$out"/alone_*; do
    [[ -e $file ]] || continue
    files=$((files + 1))
    local suffix=${file##*/alone_}
    cmp -s <(masked "$file") <(masked "$out/over_$suffix") || differ+=("$suffix")
  done
  if ((${#differ[@]} == 0)); then
    echo "same       $label, $processes processes ($files files)"
  else
    echo "DIFFERENT  $label, $processes processes: ${differ[*]} (kept in $out)"
    return
  fi
  rm -rf "$out"
}

examples="$root/examples"
for processes in 1 2 3 4; do
  compare "examples, direction 2, grid" "$processes" --direction 2 --grid-columns 10 \
    "$examples/yields.txt" "{prefix}" "$examples/links.txt"
  compare "examples, direction 3, order 2" "$processes" --direction 3 --order 2 \
    "$examples/yields.txt" "{prefix}" "$examples/links.txt"
  compare "raster stack, direction 2" "$processes" --direction 2 --raster "$examples/yields_stack.tif" "{prefix}"
done

mixed=$(table mixed 20000)
ordered=$(table ordered 20000 --family lognormal --spread-follows-mean 1 --jitter 0.02 --decimals 4)
for path in "$mixed" "$ordered"; do
  for mode in "1 2" "1 3" "2 2" "2 3" "3 2" "3 3" "4 2"; do
    read -r order direction <<< "$mode"
    for processes in 1 2 3 4; do
      compare "${path##*/}, order $order, direction $direction" "$processes" --order "$order" \
        --direction "$direction" "$path" "{prefix}" "$data/links_20000.txt"
    done
  done
done

# Barren cells: 30% of the rows all zeros, the most repeated rows a map has.
fine=$(table fine 100000 --fine)
barren="$data/barren_100000.txt"
[[ -s $barren ]] || awk -F'\t' -v OFS='\t' 'NR > 1 && (NR * 7919) % 10 < 3 { for (i = 1; i <= NF; ++i) $i = 0 } 1' \
  "$fine" > "$barren"
for processes in 1 2 3 4; do
  # Quiet: shown, the windows would rank it alone, for minutes.
  compare "barren_100000, direction 2, quiet" "$processes" --direction 2 --quiet "$barren" "{prefix}" \
    "$data/links_100000.txt"
done

million=$(table fine 1000000 --fine)
for processes in 1 2 3 4; do
  compare "fine_1000000, direction 2, quiet" "$processes" --direction 2 --quiet --threads 1 \
    "$million" "{prefix}" "$data/links_1000000.txt"
done

if ((largest >= 10000000)); then
  ten=$(table fine 10000000 --fine)
  out=$(mktemp -d)
  echo
  echo "== 10,000,000 x 99: alone (2 workers) and bench/slurm_rank.sh over 4 processes (1 worker each)"
  /usr/bin/time -f "alone: %e s, peak %M KB" "$build/velmor" --direction 2 --quiet --threads 2 \
    --report "$out/alone_report.json" "$ten" "$out/alone_" "$data/links_10000000.txt" > /dev/null
  /usr/bin/time -f "4 processes: %e s" env LAUNCH="mpirun --oversubscribe -np 4 /usr/bin/time -f process:%es,peak%MKB" \
    VELMOR="$build/velmor" THREADS=1 "$root/bench/slurm_rank.sh" "$ten" "$data/links_10000000.txt" "$out/over_" > /dev/null
  for suffix in rank ranked.txt; do
    if cmp -s <(masked "$out/alone_$suffix") <(masked "$out/over_$suffix"); then
      echo "same       $suffix"
    else
      echo "DIFFERENT  $suffix"
    fi
  done
  python3 -c "import json, sys; print(json.dumps(json.load(open(sys.argv[1]))['processes'], indent=1))" \
    "$out/over_report.json"
  rm -rf "$out"
fi
