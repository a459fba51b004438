#!/usr/bin/env bash
# Installs what building and running Velmor needs, when missing, builds it and ranks the example
# table into example-output/. Ends with the path of the program it built.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" run
build=$("$root/scripts/build.sh" example)
mkdir -p "$root/example-output"
"$build/velmor" --direction 2 --grid-columns 10 "$root/examples/yields.txt" "$root/example-output/yields_" "$root/examples/links.txt" "$@"
echo
ls -l "$root/example-output"
echo
echo "velmor is $build/velmor (run it by this path, or put it on the PATH with: sudo cmake --install $build)"
