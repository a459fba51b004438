"""Builds the module velmor with CMake and the system's compiler, pybind11 and GDAL, for
`pip install --no-build-isolation .`: in a build folder of its own, or in the configured build
folder that VELMOR_CMAKE_BUILD_DIR names (which then builds only the module's target)."""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import sysconfig

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = pathlib.Path(__file__).resolve().parent


def program_version():
    """The version the program's banner shows."""
    return re.search(r'programVersion = "([^"]+)"', (SOURCE / "src" / "core" / "version.h").read_text()).group(1)


class CMakeBuild(build_ext):
    def build_extension(self, extension):
        build = os.environ.get("VELMOR_CMAKE_BUILD_DIR")
        if not build:
            build = str(pathlib.Path(self.build_temp).resolve() / "cmake")
            subprocess.run(["cmake", "-S", str(SOURCE), "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DVELMOR_PYTHON=ON",
                            "-DVELMOR_BUILD_TESTS=OFF", f"-DPython3_EXECUTABLE={sys.executable}"], check=True)
        subprocess.run(["cmake", "--build", build, "--target", "velmor_python", "-j", str(os.cpu_count() or 1)],
                       check=True)
        built = pathlib.Path(build) / ("velmor" + sysconfig.get_config_var("EXT_SUFFIX"))
        installed = pathlib.Path(self.get_ext_fullpath(extension.name))
        installed.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(built, installed)


setup(version=program_version(), ext_modules=[Extension("velmor", sources=[])], cmdclass={"build_ext": CMakeBuild})
