"""The build backend of the Python package quickfp (PEP 517), kept in the tree.

It needs nothing from a package index: it builds the extension with the
repository's CMake build (Debian's pybind11, CMake and compiler) and writes
the wheel itself, so that ``pip install ./python`` works offline in any
virtual environment, with or without build isolation.

Config settings (``pip install --config-settings=KEY=VALUE``):
    build-dir   a CMake build folder kept between builds (a rebuild is then
                incremental); by default a temporary one, removed afterwards.
"""
import base64
import hashlib
import os
import re
import shutil
import subprocess
import sys
import sysconfig
import tempfile
import zipfile
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent.parent
NAME = "quickfp"
# The wheel's entries get one time, so that a wheel's bytes depend on its
# files alone (1980-01-01, the first that zip holds).
ZIP_TIME = (1980, 1, 1, 0, 0, 0)


def _version():
    header = (SOURCE / "include/quickfp/version.h").read_text()
    return re.search(r'#define QUICKFP_VERSION_STRING "([0-9.]+)"', header).group(1)


def _metadata():
    return "\n".join([
        "Metadata-Version: 2.1",
        f"Name: {NAME}",
        f"Version: {_version()}",
        "Summary: The quickfp fingerprint of files, one or many in threads, "
        "and of trees on Dask",
        "License: MIT",
        "Requires-Python: >=3.9",
        "Provides-Extra: dask",
        'Requires-Dist: distributed; extra == "dask"',
        "",
    ])


def _tag():
    """The wheel's tag: this interpreter, its ABI and its platform."""
    interpreter = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{interpreter}-{interpreter}-{platform}"


def _dist_info():
    return f"{NAME}-{_version()}.dist-info"


def _write_metadata(directory):
    info = Path(directory) / _dist_info()
    info.mkdir(parents=True, exist_ok=True)
    (info / "METADATA").write_text(_metadata())
    (info / "WHEEL").write_text(
        "Wheel-Version: 1.0\nGenerator: quickfp_build\n"
        f"Root-Is-Purelib: false\nTag: {_tag()}\n")
    return info


def _build_package(build, package_dir):
    """Builds the extension and stages the package's files in package_dir."""
    generator = ["-G", "Ninja"] if shutil.which("ninja") else []
    subprocess.run([
        "cmake", "-S", str(SOURCE), "-B", str(build), *generator,
        "-DCMAKE_BUILD_TYPE=Release", "-DQUICKFP_PYTHON=ON",
        "-DQUICKFP_TESTS=OFF", "-DQUICKFP_INSTALL=OFF",
        f"-DPython_EXECUTABLE={sys.executable}",
        f"-DQUICKFP_PYTHON_PACKAGE_DIR={package_dir}",
    ], check=True)
    subprocess.run(["cmake", "--build", str(build), "--target", "quickfp_python",
                    "--parallel"], check=True)


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=")
    return f"{name},sha256={digest.decode()},{len(data)}"


def get_requires_for_build_wheel(config_settings=None):
    """Nothing: the build uses the system's CMake, compiler and pybind11."""
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None):
    """Writes the .dist-info folder; returns its name."""
    return _write_metadata(metadata_directory).name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    """Builds the extension and writes the wheel; returns its file name."""
    settings = config_settings or {}
    with tempfile.TemporaryDirectory(prefix="quickfp-wheel-") as work:
        work = Path(work)
        build = Path(settings["build-dir"]).resolve() if "build-dir" in settings \
            else work / "cmake"
        package_dir = work / "files" / NAME
        _build_package(build, package_dir)
        info = _write_metadata(work / "files")
        files = sorted(p for p in (work / "files").rglob("*") if p.is_file())
        wheel_name = f"{NAME}-{_version()}-{_tag()}.whl"
        record_name = f"{info.name}/RECORD"
        records = []
        with zipfile.ZipFile(Path(wheel_directory) / wheel_name, "w",
                             zipfile.ZIP_DEFLATED) as wheel:
            for path in files:
                name = path.relative_to(work / "files").as_posix()
                data = path.read_bytes()
                entry = zipfile.ZipInfo(name, ZIP_TIME)
                entry.external_attr = (0o755 if os.access(path, os.X_OK) else 0o644) << 16
                entry.compress_type = zipfile.ZIP_DEFLATED
                wheel.writestr(entry, data)
                records.append(_record_line(name, data))
            records.append(f"{record_name},,")
            entry = zipfile.ZipInfo(record_name, ZIP_TIME)
            entry.external_attr = 0o644 << 16
            wheel.writestr(entry, "\n".join(records) + "\n")
    return wheel_name
