#!/usr/bin/env bash
# Installs the Debian packages a profile needs, when missing:
#   scripts/setup.sh run    what building and running velmor needs
#   scripts/setup.sh test   also the tests, the benchmarks and the fuzz targets (default)
set -euo pipefail

# Building and running velmor (GDAL writes the GeoTIFF, libgd gives the legend its font;
# nlohmann-json and OpenSSL write the run report).
run_packages=(cmake g++ make pkg-config libpng-dev libgdal-dev libgd-dev nlohmann-json3-dev libssl-dev)
# The tests (GoogleTest, GDAL's tools), the benchmarks, the fuzz targets (clang, libFuzzer) and the
# Python module with its tests (pybind11, Debian's python3 with numpy and pytest; xarray, rioxarray
# and rasterio on the system's GDAL; pip, which builds the module with setuptools); Open MPI, with
# which the test command's release build also builds and tests the program over several processes.
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev gdal-bin clang libclang-rt-14-dev llvm
               pybind11-dev python3-dev python3-numpy python3-pytest python3-xarray python3-rioxarray
               python3-rasterio python3-pip libopenmpi-dev openmpi-bin)

profile=${1:-test}
case "$profile" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "unknown profile: $profile (run or test)" >&2; exit 2 ;;
esac
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  sudo_prefix=()
  [[ $(id -u) -ne 0 ]] && sudo_prefix=(sudo)
  "${sudo_prefix[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_prefix[@]}" apt-get install -y -qq "${missing[@]}"
fi
