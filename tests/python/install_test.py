"""cmake --install puts the module where the interpreter finds it under the prefix, and the program
where it finds its raster module."""
import os
import pathlib
import subprocess
import sys

import pytest

from conftest import DATA


@pytest.fixture(scope="module")
def installed(tmp_path_factory):
    """The prefix the build was installed into, and the Python module's folder under it."""
    build = os.environ.get("VELMOR_BUILD_DIR")
    module_dir = os.environ.get("VELMOR_PYTHON_INSTALL_DIR")
    if not build or not module_dir:
        pytest.skip("VELMOR_BUILD_DIR and VELMOR_PYTHON_INSTALL_DIR name no build to install")
    prefix = tmp_path_factory.mktemp("install") / "prefix"
    subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], check=True, capture_output=True)
    return prefix, module_dir


def test_the_installed_module_ranks(installed, tmp_path):
    prefix, module_dir = installed
    assert (prefix / "bin" / "velmor").is_file()
    script = ("import numpy, velmor; print(velmor.__file__); "
              "print(list(velmor.rank(numpy.array([[1, 2], [2, 3], [0, 1]]), direction=2).levels))")
    environment = dict(os.environ, PYTHONPATH=str(prefix / module_dir))
    run = subprocess.run([sys.executable, "-c", script], cwd=tmp_path, env=environment, capture_output=True,
                         text=True, check=True)
    installed_file, levels = run.stdout.splitlines()
    assert pathlib.Path(installed_file).parent == prefix / module_dir
    assert levels == "[2, 1, 3]"


def test_the_installed_program_writes_the_geotiff(installed, tmp_path):
    """The program loads its raster module from ../lib/velmor when a run writes a georeferenced grid."""
    prefix, _ = installed
    cells = (DATA / "full_run" / "link.txt").read_text().splitlines()[0].split("\t")[1]
    run = subprocess.run([str(prefix / "bin" / "velmor"), "--grid-columns", cells, "--crs", "EPSG:4326",
                          str(DATA / "full_run" / "table.txt"), "run_", str(DATA / "full_run" / "link.txt")],
                         cwd=tmp_path, capture_output=True)
    assert run.returncode == 0, run.stdout + run.stderr
    assert (tmp_path / "run_rank.tif").stat().st_size > 0
    assert "GEOGCS" in (tmp_path / "run_rank.prj").read_text()
