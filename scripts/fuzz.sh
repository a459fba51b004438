#!/usr/bin/env bash
# Builds the libFuzzer targets with clang under AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each of them, one at a time, for the given number of seconds (default 30). The seed
# inputs are copied into a scratch corpus under build/fuzz, so the repository is never changed.
# An input worth keeping (a crash, once fixed) goes to tests/fuzz_regressions/<target>/, where the
# ordinary tests replay it.
# Exits non-zero when any target finds a crash, a sanitizer report, a broken invariant, a
# timeout or an allocation beyond the limit; the input is left in build/fuzz/crashes/<target>/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
targets=(input_table link_file group_file engines)

"$root/scripts/setup.sh" test

build="$root/build/fuzz"
jobs=$(($(nproc) < 2 ? $(nproc) : 2))
echo "== fuzz build"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_FUZZ=ON \
  -DVELMOR_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target velmor_fuzzers -j "$jobs" >&2

# The targets' scratch files go here rather than to the system's temporary folder.
export TMPDIR="$build/tmp"
mkdir -p "$TMPDIR" "$build/logs"
export UBSAN_OPTIONS=print_stacktrace=1

failed=()
for target in "${targets[@]}"; do
  corpus="$build/corpus/$target"
  crashes="$build/crashes/$target"
  log="$build/logs/$target.log"
  # Every run starts from the seeds alone: replaying what earlier runs grew would take most of the
  # time of the slower targets.
  rm -rf "$corpus" "$crashes"
  mkdir -p "$corpus" "$crashes"
  cp "$root/fuzz/corpus/$target/"* "$corpus/"
  echo "== fuzzing $target for $seconds s"
  if "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -dict="$root/fuzz/velmor.dict" -max_len=4096 \
    -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" "$corpus" >"$log" 2>&1; then
    grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units)' "$log" || true
  else
    failed+=("$target")
    tail -n 60 "$log"
    echo "== $target found a problem; its input: $(ls -t "$crashes" | head -n 1 | sed "s|^|$crashes/|")"
  fi
done

if ((${#failed[@]} > 0)); then
  echo "== fuzzing failed: ${failed[*]} (logs in $build/logs)"
  exit 1
fi
echo "== fuzzing passed: ${targets[*]}"
