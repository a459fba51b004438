"""cmake --install puts the module where the interpreter finds it under the prefix."""
import os
import pathlib
import subprocess
import sys

import pytest


def test_the_installed_module_ranks(tmp_path):
    build = os.environ.get("VELMOR_BUILD_DIR")
    module_dir = os.environ.get("VELMOR_PYTHON_INSTALL_DIR")
    if not build or not module_dir:
        pytest.skip("VELMOR_BUILD_DIR and VELMOR_PYTHON_INSTALL_DIR name no build to install")
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], check=True, capture_output=True)
    assert (prefix / "bin" / "velmor").is_file()
    script = ("import numpy, velmor; print(velmor.__file__); "
              "print(list(velmor.rank(numpy.array([[1, 2], [2, 3], [0, 1]]), direction=2).levels))")
    environment = dict(os.environ, PYTHONPATH=str(prefix / module_dir))
    run = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, env=environment, capture_output=True,
                         text=True, check=True)
    installed_file, levels = run.stdout.splitlines()
    assert pathlib.Path(installed_file).parent == prefix / module_dir
    assert levels == "[2, 1, 3]"
