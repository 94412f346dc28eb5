"""The package's version is the project's: project(VeDuz VERSION x.y.z) in
the top-level CMakeLists.txt. A wheel and cmake --install write it into the
package as _version.py; a package used from its checkout reads the
checkout's. Also read by the wheel's build backend, by path."""

import re
from pathlib import Path

_PROJECT_VERSION = re.compile(r"\bproject\s*\(\s*VeDuz\b[^)]*?\bVERSION\s+(\d+(?:\.\d+)*)",
                              re.IGNORECASE)


def project_version(cmakelists: "Path | str") -> str:
    """The VERSION of project(VeDuz ...) in a CMakeLists.txt."""
    match = _PROJECT_VERSION.search(Path(cmakelists).read_text(encoding="utf-8"))
    if match is None:
        raise ValueError("%s declares no project(VeDuz VERSION ...)" % cmakelists)
    return match.group(1)


def package_version() -> str:
    """The written version, else the checkout's, else "unknown"."""
    try:
        from ._version import VERSION
        return VERSION
    except ImportError:
        pass
    try:
        return project_version(Path(__file__).resolve().parent.parent.parent / "CMakeLists.txt")
    except (OSError, ValueError):
        return "unknown"
