"""A PEP 517 backend that builds the module trazor with CMake.

build_wheel configures the project (the folder above this package's),
builds its target trazor_python for the Python that runs the backend, and
packs a wheel of the package trazor: the module as its __init__, the stubs
(__init__.pyi) and py.typed. No sdist: the package is built from a checkout.
"""

import base64
import hashlib
import os
import pathlib
import re
import subprocess
import sys
import sysconfig
import tempfile
import zipfile

HERE = pathlib.Path(__file__).resolve().parent.parent
ROOT = HERE.parent


def _version():
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(trazor VERSION ([0-9.]+)", text).group(1)


def _tag():
    python = f"cp{sys.version_info.major}{sys.version_info.minor}"
    platform = re.sub(r"[-.]", "_", sysconfig.get_platform())
    return f"{python}-{python}-{platform}"


def _metadata():
    return (f"Metadata-Version: 2.1\nName: trazor\nVersion: {_version()}\n"
            "Summary: Solves one-stroke grid puzzles and answers the puzzle maker's questions\n"
            "Requires-Python: >=3.9\n")


def _build_module(folder):
    """The module built by CMake in folder, for this Python."""
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL", "8")
    subprocess.run(["cmake", "-S", ROOT, "-B", folder, "-G", "Ninja",
                    "-DCMAKE_BUILD_TYPE=Release", f"-DPython3_EXECUTABLE={sys.executable}"],
                   check=True, stdout=sys.stderr)
    subprocess.run(["cmake", "--build", folder, "--target", "trazor_python", "-j", jobs],
                   check=True, stdout=sys.stderr)
    return pathlib.Path(folder, "python", "trazor" + sysconfig.get_config_var("EXT_SUFFIX"))


def _record_line(name, data):
    digest = base64.urlsafe_b64encode(hashlib.sha256(data).digest()).rstrip(b"=").decode()
    return f"{name},sha256={digest},{len(data)}"


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None):
    info = f"trazor-{_version()}.dist-info"
    name = f"trazor-{_version()}-{_tag()}.whl"
    with tempfile.TemporaryDirectory() as folder:
        module = _build_module(folder)
        files = {
            "trazor/__init__" + sysconfig.get_config_var("EXT_SUFFIX"): module.read_bytes(),
            "trazor/__init__.pyi": (HERE / "trazor.pyi").read_bytes(),
            "trazor/py.typed": b"",
            f"{info}/METADATA": _metadata().encode(),
            f"{info}/WHEEL": (f"Wheel-Version: 1.0\nGenerator: trazor_backend\n"
                              f"Root-Is-Purelib: false\nTag: {_tag()}\n").encode(),
        }
    record = [_record_line(path, data) for path, data in files.items()]
    record.append(f"{info}/RECORD,,")
    files[f"{info}/RECORD"] = ("\n".join(record) + "\n").encode()
    with zipfile.ZipFile(pathlib.Path(wheel_directory, name), "w", zipfile.ZIP_DEFLATED) as wheel:
        for path, data in files.items():
            wheel.writestr(path, data)
    return name


def get_requires_for_build_wheel(config_settings=None):
    return []
