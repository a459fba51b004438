#!/usr/bin/env bash
# Installs what is missing, builds Velmor and ranks the example table into example-output/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
build=$("$root/scripts/build.sh" example)
mkdir -p "$root/example-output"
"$build/velmor" --direction 2 --grid-columns 10 "$root/examples/yields.txt" "$root/example-output/yields_" "$root/examples/links.txt" "$@"
echo
ls -l "$root/example-output"
