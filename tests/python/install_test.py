"""cmake --install puts the module where the interpreter finds it for the prefix given at install
time (the user site-packages for the user base), and the program where it finds its raster
module."""
import os
import pathlib
import subprocess
import sys
import sysconfig

import pytest

from conftest import DATA

IMPORT_AND_RANK = ("import numpy, velmor; print(velmor.__file__); "
                   "print(list(velmor.rank(numpy.array([[1, 2], [2, 3], [0, 1]]), direction=2).levels))")


@pytest.fixture(scope="module")
def build():
    folder = os.environ.get("VELMOR_BUILD_DIR")
    if not folder:
        pytest.skip("VELMOR_BUILD_DIR names no build to install")
    return folder


def environment_without_pythonpath(**variables):
    environment = {name: value for name, value in os.environ.items() if name != "PYTHONPATH"}
    return dict(environment, **variables)


def install(build, prefix, environment):
    subprocess.run(["cmake", "--install", build, "--prefix", str(prefix)], env=environment, check=True,
                   capture_output=True)


def imported_module(folder, environment):
    """The installed module's file as this interpreter imports it from folder, after one ranking."""
    run = subprocess.run([sys.executable, "-c", IMPORT_AND_RANK], cwd=folder, env=environment, capture_output=True,
                         text=True, check=True)
    module_file, levels = run.stdout.splitlines()
    assert levels == "[2, 1, 3]"
    return pathlib.Path(module_file)


@pytest.fixture(scope="module")
def prefix(build, tmp_path_factory):
    """A prefix of its own that the build was installed into."""
    prefix = tmp_path_factory.mktemp("install") / "prefix"
    install(build, prefix, environment_without_pythonpath())
    return prefix


def test_under_a_prefix_of_its_own_the_module_lies_in_its_site_packages(prefix, tmp_path):
    site_packages = sysconfig.get_path("platlib", "posix_prefix", vars={"base": str(prefix), "platbase": str(prefix)})
    module_file = imported_module(tmp_path, environment_without_pythonpath(PYTHONPATH=site_packages))
    assert module_file.parent == pathlib.Path(site_packages)


def test_under_the_user_base_the_interpreter_finds_the_module_by_itself(build, tmp_path):
    user_base = tmp_path / "user base"
    environment = environment_without_pythonpath(PYTHONUSERBASE=str(user_base))
    environment.pop("PYTHONNOUSERSITE", None)
    install(build, user_base, environment)
    user_site = subprocess.run([sys.executable, "-m", "site", "--user-site"], env=environment, capture_output=True,
                               text=True).stdout.strip()
    assert pathlib.Path(user_site).is_relative_to(user_base)
    assert imported_module(tmp_path, environment).parent == pathlib.Path(user_site)


def module_install_dir(prefix, **variables):
    script = pathlib.Path(os.environ.get("VELMOR_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
    run = subprocess.run([sys.executable, str(script / "python" / "module_install_dir.py"), prefix],
                         env=environment_without_pythonpath(**variables), capture_output=True, text=True, check=True)
    return run.stdout.strip()


def test_under_the_interpreters_own_prefix_the_module_lies_in_its_own_folder():
    own = sysconfig.get_path("platlib")
    if "deb_system" in sysconfig.get_scheme_names():
        # Debian's interpreter: its folder for /usr/local, the system's for /usr.
        assert module_install_dir("/usr/local") == own
        assert module_install_dir("/usr") == sysconfig.get_path("platlib", "deb_system")
    else:
        assert module_install_dir(sys.prefix) == own


def test_the_installed_program_writes_the_geotiff(prefix, tmp_path):
    """The program loads its raster module from ../lib/velmor when a run writes a georeferenced grid."""
    assert (prefix / "bin" / "velmor").is_file()
    cells = (DATA / "full_run" / "link.txt").read_text().splitlines()[0].split("\t")[1]
    run = subprocess.run([str(prefix / "bin" / "velmor"), "--grid-columns", cells, "--crs", "EPSG:4326",
                          str(DATA / "full_run" / "table.txt"), "run_", str(DATA / "full_run" / "link.txt")],
                         cwd=tmp_path, capture_output=True)
    assert run.returncode == 0, run.stdout + run.stderr
    assert (tmp_path / "run_rank.tif").stat().st_size > 0
    assert "GEOGCS" in (tmp_path / "run_rank.prj").read_text()
