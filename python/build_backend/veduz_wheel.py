"""The build backend of the veduz wheel (PEP 517), made of the standard
library alone so that pip needs nothing from the network, with build
isolation or without: CMake builds the Release libVeDuz.so and its host
stand-in from this checkout, and the wheel carries both in veduz/lib/
beside the package's modules, with the project's version.

    python3 -m pip install ./python
    python3 -m build --wheel --no-isolation python

The CMake build lives in <checkout>/build/wheel and is reused by the next
build. Only wheels are built: the library's sources lie outside python/.
"""

import base64
import hashlib
import os
import runpy
import subprocess
import sysconfig
import tempfile
import zipfile
from pathlib import Path
from typing import Dict, List, Tuple

PYTHON_DIR = Path(__file__).resolve().parent.parent
SOURCE_DIR = PYTHON_DIR.parent
BUILD_DIR = SOURCE_DIR / "build" / "wheel"
PACKAGE = "veduz"
# What cmake --install --component runtime puts in <prefix>/lib.
LIBRARIES = ("libVeDuz.so", "libVeDuzPlatformHost.so")
CMAKE_OPTIONS = ("-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_INSTALL_LIBDIR=lib",
                 "-DVEDUZ_BUILD_TESTS=OFF", "-DVEDUZ_BUILD_BENCH=OFF",
                 "-DVEDUZ_BUILD_TOOLS=OFF", "-DVEDUZ_BUILD_EXAMPLES=OFF")
# Zip entries carry this date unless SOURCE_DATE_EPOCH gives one, so that
# the same checkout gives the same wheel.
_DEFAULT_DATE = (1980, 1, 1, 0, 0, 0)


def _project_version() -> str:
    # The package's own reader, run by path: importing the package would
    # need numpy.
    reader = runpy.run_path(str(PYTHON_DIR / PACKAGE / "_project.py"))["project_version"]
    return reader(SOURCE_DIR / "CMakeLists.txt")


def _project_table() -> dict:
    try:
        import tomllib
    except ImportError:
        raise RuntimeError("building the veduz wheel needs Python 3.11 or later (tomllib)")
    with open(PYTHON_DIR / "pyproject.toml", "rb") as source:
        return tomllib.load(source)["project"]


def _metadata(version: str) -> str:
    """The wheel's METADATA, from pyproject.toml's [project] table."""
    project = _project_table()
    lines = ["Metadata-Version: 2.1", "Name: %s" % project["name"], "Version: %s" % version,
             "Summary: %s" % project["description"],
             "Requires-Python: %s" % project["requires-python"]]
    lines += ["Requires-Dist: %s" % requirement for requirement in project["dependencies"]]
    for extra, requirements in project.get("optional-dependencies", {}).items():
        lines.append("Provides-Extra: %s" % extra)
        lines += ['Requires-Dist: %s; extra == "%s"' % (requirement, extra)
                  for requirement in requirements]
    lines.append("Description-Content-Type: text/markdown")
    readme = (PYTHON_DIR / project["readme"]).read_text(encoding="utf-8")
    return "\n".join(lines) + "\n\n" + readme


def _platform_tag() -> str:
    # The library is built by this machine's compiler, for this machine.
    return sysconfig.get_platform().replace("-", "_").replace(".", "_")


def _dist_info(version: str) -> str:
    return "%s-%s.dist-info" % (PACKAGE, version)


def _wheel_file(tag: str) -> str:
    return "Wheel-Version: 1.0\nGenerator: veduz_wheel\nRoot-Is-Purelib: false\nTag: %s\n" % tag


def _run(command: List[str]) -> None:
    try:
        subprocess.run(command, check=True)
    except FileNotFoundError:
        raise RuntimeError("building the veduz wheel needs CMake and a C++ compiler "
                           "(Debian: apt-get install cmake make g++)") from None


def _build_libraries(prefix: Path) -> None:
    """Builds the Release libraries from the checkout and installs them
    (stripped, with their $ORIGIN run path) into prefix/lib."""
    if not (SOURCE_DIR / "CMakeLists.txt").is_file():
        raise RuntimeError("the veduz wheel is built from a checkout: %s/CMakeLists.txt not "
                           "found" % SOURCE_DIR)
    jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 2)
    _run(["cmake", "-S", str(SOURCE_DIR), "-B", str(BUILD_DIR), *CMAKE_OPTIONS])
    _run(["cmake", "--build", str(BUILD_DIR), "--target", "VeDuz", "--parallel", jobs])
    _run(["cmake", "--install", str(BUILD_DIR), "--component", "runtime", "--prefix", str(prefix),
          "--strip"])


def _package_files(version: str, libraries: Path) -> Dict[str, Tuple[bytes, int]]:
    """The package's files in the wheel: name -> (content, permissions)."""
    files = {}
    package = PYTHON_DIR / PACKAGE
    for source in sorted(package.glob("*.py")) + [package / "py.typed"]:
        files["%s/%s" % (PACKAGE, source.name)] = (source.read_bytes(), 0o644)
    files["%s/_version.py" % PACKAGE] = (
        ('"""The project\'s version, written by the wheel\'s build."""\nVERSION = "%s"\n' %
         version).encode(), 0o644)
    for name in LIBRARIES:
        files["%s/lib/%s" % (PACKAGE, name)] = ((libraries / name).read_bytes(), 0o755)
    return files


def _record_line(name: str, content: bytes) -> str:
    digest = base64.urlsafe_b64encode(hashlib.sha256(content).digest()).rstrip(b"=").decode()
    return "%s,sha256=%s,%d" % (name, digest, len(content))


def _zip_date() -> Tuple[int, ...]:
    epoch = os.environ.get("SOURCE_DATE_EPOCH")
    if not epoch:
        return _DEFAULT_DATE
    import time
    return max(time.gmtime(int(epoch))[:6], _DEFAULT_DATE)


def _write_wheel(path: Path, files: Dict[str, Tuple[bytes, int]], dist_info: str) -> None:
    """The files, then RECORD, which lists every file with its hash."""
    date = _zip_date()
    record = [_record_line(name, content) for name, (content, _) in files.items()]
    record.append("%s/RECORD,," % dist_info)
    entries = dict(files)
    entries["%s/RECORD" % dist_info] = (("\n".join(record) + "\n").encode(), 0o644)
    with zipfile.ZipFile(path, "w", compression=zipfile.ZIP_DEFLATED) as wheel:
        for name, (content, mode) in entries.items():
            info = zipfile.ZipInfo(name, date_time=date)
            info.external_attr = (0o100000 | mode) << 16
            info.compress_type = zipfile.ZIP_DEFLATED
            wheel.writestr(info, content)


def get_requires_for_build_wheel(config_settings=None) -> List[str]:
    return []


def prepare_metadata_for_build_wheel(metadata_directory, config_settings=None) -> str:
    version = _project_version()
    dist_info = Path(metadata_directory) / _dist_info(version)
    dist_info.mkdir(parents=True, exist_ok=True)
    (dist_info / "METADATA").write_text(_metadata(version), encoding="utf-8")
    (dist_info / "WHEEL").write_text(_wheel_file("py3-none-" + _platform_tag()),
                                     encoding="utf-8")
    return dist_info.name


def build_wheel(wheel_directory, config_settings=None, metadata_directory=None) -> str:
    version = _project_version()
    tag = "py3-none-" + _platform_tag()
    dist_info = _dist_info(version)
    with tempfile.TemporaryDirectory(prefix="veduz-wheel-") as prefix:
        _build_libraries(Path(prefix))
        files = _package_files(version, Path(prefix) / "lib")
    files["%s/METADATA" % dist_info] = (_metadata(version).encode("utf-8"), 0o644)
    files["%s/WHEEL" % dist_info] = (_wheel_file(tag).encode(), 0o644)
    name = "%s-%s-%s.whl" % (PACKAGE, version, tag)
    Path(wheel_directory).mkdir(parents=True, exist_ok=True)
    _write_wheel(Path(wheel_directory) / name, files, dist_info)
    return name


def build_sdist(sdist_directory, config_settings=None) -> str:
    raise RuntimeError("veduz is built as a wheel from its checkout, whose library sources lie "
                       "outside python/: python3 -m build --wheel python")
