"""pip install --no-build-isolation builds the module with CMake and installs it, downloading
nothing. The build folder of the tests is reused, so that only the module's target is built."""
import os
import pathlib
import subprocess
import sys

import pytest

from install_test import environment_without_pythonpath, imported_module


def test_pip_installs_the_module_into_a_target_folder(tmp_path):
    build, source = os.environ.get("VELMOR_BUILD_DIR"), os.environ.get("VELMOR_SOURCE_DIR")
    if not build or not source:
        pytest.skip("VELMOR_BUILD_DIR and VELMOR_SOURCE_DIR name no build and source")
    target = tmp_path / "target"
    environment = environment_without_pythonpath(VELMOR_CMAKE_BUILD_DIR=build, PIP_NO_INDEX="1")
    subprocess.run([sys.executable, "-m", "pip", "install", "-q", "--no-build-isolation", "--no-deps", "--target",
                    str(target), source], env=environment, check=True, capture_output=True)
    module_file = imported_module(tmp_path, environment_without_pythonpath(PYTHONPATH=str(target)))
    assert module_file.parent == target
    assert list(target.glob("velmor-*.dist-info"))
