#!/usr/bin/env bash
# Configures and builds one flavour: release (default) or sanitize (AddressSanitizer and
# UndefinedBehaviorSanitizer). Prints the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
case "$flavour" in
  release) options=(-DCMAKE_BUILD_TYPE=Release) ;;
  sanitize) options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMOR_SANITIZE=ON) ;;
  *) echo "unknown flavour: $flavour" >&2; exit 2 ;;
esac
build="$root/build/$flavour"
cmake -S "$root" -B "$build" -DVELMOR_WERROR=ON "${options[@]}" "${@:2}" >/dev/null
cmake --build "$build" -j "$(nproc)" >&2
echo "$build"
