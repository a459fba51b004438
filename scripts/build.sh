#!/usr/bin/env bash
# Configures and builds one flavour, each in a folder of its own: release (default, with the
# tests and the Python module with its tests), sanitize (the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer; not the module, which a Python without the sanitizers cannot load),
# example (the program alone) or bench (the program and the benchmarks). Prints the build folder.
# Warnings stop the builds of the test command but not the example's or the benchmarks': a newer
# compiler's new warning must not keep a user from a first run or a measurement.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
case "$flavour" in
  release) options=(-DCMAKE_BUILD_TYPE=Release -DVELMOR_WERROR=ON -DVELMOR_PYTHON=ON) ;;
  sanitize) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_SANITIZE=ON -DVELMOR_WERROR=ON) ;;
  example) options=(-DCMAKE_BUILD_TYPE=Release -DVELMOR_BUILD_TESTS=OFF -DVELMOR_WERROR=OFF) ;;
  bench) options=(-DCMAKE_BUILD_TYPE=Release -DVELMOR_BUILD_TESTS=OFF -DVELMOR_BUILD_BENCH=ON -DVELMOR_WERROR=OFF) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
build="$root/build/$flavour"
cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" >&2
echo "$build"
