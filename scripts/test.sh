#!/usr/bin/env bash
# Installs what is missing, then builds and runs the whole test suite twice: in a release build
# (with the Python module, whose pytest tests ctest runs there) and in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer; then runs each fuzz target for 30 seconds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test
for flavour in release sanitize; do
  echo "== $flavour build"
  build=$("$root/scripts/build.sh" "$flavour")
  ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
done
"$root/scripts/fuzz.sh" 30
