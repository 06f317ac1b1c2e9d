"""Builds the Python package quickfp: its extension through the repository's
CMake build (pybind11, Debian's packages), offline.

    /usr/bin/python3 -m pip install --no-build-isolation ./python
"""
import os
import re
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

SOURCE = Path(__file__).resolve().parent.parent
VERSION = re.search(r'#define QUICKFP_VERSION_STRING "([0-9.]+)"',
                    (SOURCE / "include/quickfp/version.h").read_text()).group(1)


class CMakeBuild(build_ext):
    """Builds the extension as the repository's build does."""

    def build_extension(self, ext):
        package_dir = Path(self.get_ext_fullpath(ext.name)).resolve().parent
        build = Path(self.build_temp).resolve() / "cmake"
        configure = [
            "cmake", "-S", str(SOURCE), "-B", str(build), "-G", "Ninja",
            "-DCMAKE_BUILD_TYPE=Release", "-DQUICKFP_PYTHON=ON",
            "-DQUICKFP_TESTS=OFF", f"-DPython_EXECUTABLE={sys.executable}",
            f"-DQUICKFP_PYTHON_PACKAGE_DIR={package_dir}",
        ]
        subprocess.run(configure, check=True)
        jobs = ["-j", str(self.parallel)] if self.parallel else []
        subprocess.run(["cmake", "--build", str(build), "--target",
                        "quickfp_python", *jobs], check=True)


setup(
    name="quickfp",
    version=VERSION,
    description="The quickfp fingerprint of files, one or many in threads, "
                "and of trees on Dask",
    license="MIT",
    python_requires=">=3.9",
    packages=["quickfp"],
    package_data={"quickfp": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("quickfp._quickfp", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    extras_require={"dask": ["distributed"]},
    zip_safe=False,
)
