#!/usr/bin/env bash
# Configures and builds one flavour, each in a folder of its own: release (default, with the
# tests and the Python module with its tests, and on MPI where MPI is installed, with the tests
# that run it over several processes), sanitize (the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer; not the module, which a Python without the sanitizers cannot load,
# nor MPI), example (the program alone), cluster (the program on MPI) or bench (the program and
# the benchmarks). Prints the build folder.
# Warnings stop the builds of the test command but not the example's or the benchmarks': a newer
# compiler's new warning must not keep a user from a first run or a measurement.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
case "$flavour" in
  release) options=(-DCMAKE_BUILD_TYPE=Release -DVELMOR_WERROR=ON -DVELMOR_PYTHON=ON)
           command -v mpicc >/dev/null && options+=(-DVELMOR_MPI=ON) ;;
  sanitize) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_SANITIZE=ON -DVELMOR_WERROR=ON) ;;
  example) options=(-DCMAKE_BUILD_TYPE=Release -DVELMOR_BUILD_TESTS=OFF -DVELMOR_WERROR=OFF) ;;
  cluster) options=(-DCMAKE_BUILD_TYPE=Release -DVELMOR_BUILD_TESTS=OFF -DVELMOR_WERROR=OFF -DVELMOR_MPI=ON) ;;
  bench) options=(-DCMAKE_BUILD_TYPE=Release -DVELMOR_BUILD_TESTS=OFF -DVELMOR_BUILD_BENCH=ON -DVELMOR_WERROR=OFF) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
build="$root/build/$flavour"
cmake -S "$root" -B "$build" "${options[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" >&2
echo "$build"
