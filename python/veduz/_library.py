"""Finding and loading libVeDuz.so (and the replay tool), and the prototypes
of its five exported functions and of the host stand-in's controls."""

import ctypes
import os
import shutil
import threading
from pathlib import Path
from typing import Dict, List, Optional, Union

from . import _records as rec

PathLike = Union[str, os.PathLike[str]]

_PACKAGE_DIR = Path(__file__).resolve().parent
LIBRARY_NAME = "libVeDuz.so"
# Where a wheel of the package carries the library and the host stand-in.
BUNDLED_LIBRARY = _PACKAGE_DIR / "lib" / LIBRARY_NAME


def _checkout_build_trees() -> List[Path]:
    """The build trees of the checkout this package sits in (python/veduz
    beside the top-level CMakeLists.txt): the development build, then the
    main command's (scripts/run.sh). None for an installed package."""
    checkout = _PACKAGE_DIR.parent.parent
    if _PACKAGE_DIR.parent.name != "python" or not (checkout / "CMakeLists.txt").is_file():
        return []
    return [checkout / "build" / "host", checkout / "build" / "run"]


def _installed_location(name: str) -> Optional[Path]:
    """Where cmake --install put the library or a tool, relative to this
    package; None when the package was not installed that way."""
    try:
        from . import _installed  # written by cmake --install
    except ImportError:
        return None
    relative = getattr(_installed, name, None)
    return (_PACKAGE_DIR / relative).resolve() if relative else None


def library_candidates(library: Optional[PathLike] = None) -> List[str]:
    """The places searched for libVeDuz.so, first match wins: the argument,
    $VEDUZ_LIBRARY, the library in the package (a wheel's), the library
    installed beside the package (cmake --install), the checkout's build
    trees (build/host, then build/run), then the dynamic loader's own search
    for the bare name."""
    if library is not None:
        return [os.fspath(library)]
    if os.environ.get("VEDUZ_LIBRARY"):
        return [os.environ["VEDUZ_LIBRARY"]]
    found = [str(BUNDLED_LIBRARY)] if BUNDLED_LIBRARY.is_file() else []
    installed = _installed_location("LIBRARY")
    if installed is not None:
        found.append(str(installed))
    found.extend(str(tree / "interface" / LIBRARY_NAME) for tree in _checkout_build_trees())
    found.append(LIBRARY_NAME)
    return found


def find_replay_tool(replay: Optional[PathLike] = None) -> str:
    """Path of veduz-replay: the argument, $VEDUZ_REPLAY, the tool installed
    with the package, the checkout's build trees (build/host, then
    build/run), then PATH."""
    if replay is not None:
        return os.fspath(replay)
    if os.environ.get("VEDUZ_REPLAY"):
        return os.environ["VEDUZ_REPLAY"]
    builds = [tree / "tools" / "veduz-replay" for tree in _checkout_build_trees()]
    for candidate in [_installed_location("REPLAY")] + builds:
        if candidate is not None and candidate.is_file():
            return str(candidate)
    on_path = shutil.which("veduz-replay")
    if on_path is None:
        raise RuntimeError("veduz-replay not found: set VEDUZ_REPLAY or pass replay=PATH")
    return on_path


class _CallState(threading.local):
    """What a thread meets inside its calls of the library while their log
    lines go to Python's logging (the tracker acts on it after the call)."""
    inside = False
    # A Ctrl-C or exit raised by a record's handler: ctypes would drop it.
    interrupt: Optional[BaseException] = None


CALL_STATE = _CallState()


class MotError(RuntimeError):
    """An exported function returned a result code other than RC_OK."""

    def __init__(self, function: str, code: int):
        super().__init__("%s returned %s" % (function, rec.result_code_text(code)))
        self.function = function
        self.code = code
        self.name = rec.RESULT_CODE_NAMES.get(code, "")


def check(function: str, code: int) -> None:
    """Raises MotError unless code is RC_OK."""
    if code != rec.RC_OK:
        raise MotError(function, code)


_VOID_P = ctypes.c_void_p
# veduz_host_log_sink: priority, full tag, formatted text, user pointer.
LOG_SINK = ctypes.CFUNCTYPE(None, ctypes.c_int, ctypes.c_char_p, ctypes.c_char_p,
                            ctypes.c_void_p)
_U64 = ctypes.c_uint64
_I32 = ctypes.c_int32


def _bind(lib: ctypes.CDLL, name: str, restype, argtypes):
    fn = getattr(lib, name)
    fn.restype = restype
    fn.argtypes = argtypes
    return fn


class Library:
    """One loaded libVeDuz.so with its exported functions bound."""

    def __init__(self, path: str):
        try:
            self.cdll = ctypes.CDLL(path)
        except OSError as error:
            raise RuntimeError("cannot load %s: %s" % (path, error)) from None
        self.path = path
        try:
            self.init = _bind(self.cdll, "MotAlgoInit", _I32,
                              [ctypes.POINTER(_VOID_P), ctypes.POINTER(rec.MotInitParam), _U64])
            self.process = _bind(self.cdll, "MotAlgoProcess", _I32, [_VOID_P, _VOID_P, _U64])
            # The helper calls it itself.
            self.process_address = ctypes.cast(self.process, _VOID_P).value
            self.reset = _bind(self.cdll, "MotAlgoReset", _I32, [_VOID_P])
            self.deinit = _bind(self.cdll, "MotAlgoDeinit", None, [ctypes.POINTER(_VOID_P)])
            self.version = _bind(self.cdll, "GetVersion", ctypes.c_char_p, [])
        except AttributeError as error:
            raise RuntimeError("%s is not libVeDuz.so: %s" % (path, error)) from None
        self.host = self._bind_host_controls()
        # Set while the library's log lines go to Python's logging (host.py).
        self.log_forwarder = None
        # Quiet in Python unless asked for: the stand-in copies every line to
        # standard error unless told otherwise.
        if self.host is not None and os.environ.get("VEDUZ_LOG_STDERR") != "1":
            self.host["log_stderr"](0)

    def _bind_host_controls(self) -> Optional[Dict[str, object]]:
        # The host stand-in the library is linked with on a host; a device's
        # platform libraries have none of these.
        char_p = ctypes.c_char_p
        try:
            return {
                "property_set": _bind(self.cdll, "veduz_host_property_set", ctypes.c_int,
                                      [char_p, char_p]),
                "property_load": _bind(self.cdll, "veduz_host_property_load_file", ctypes.c_int,
                                       [char_p]),
                "log_file": _bind(self.cdll, "veduz_host_log_set_file", ctypes.c_int, [char_p]),
                "log_stderr": _bind(self.cdll, "veduz_host_log_set_stderr", None, [ctypes.c_int]),
                "log_sink": _bind(self.cdll, "veduz_host_log_set_sink", None,
                                  [LOG_SINK, ctypes.c_void_p]),
                "log_sink_priority": _bind(self.cdll, "veduz_host_log_set_sink_priority", None,
                                           [ctypes.c_int]),
            }
        except AttributeError:
            return None

    def host_control(self, name: str):
        if self.host is None:
            raise RuntimeError("%s has no host stand-in; set properties on the device" % self.path)
        return self.host[name]


_loaded: Dict[str, Library] = {}
_loaded_lock = threading.Lock()


def load(library: Optional[PathLike] = None) -> Library:
    """The loaded library for the search of library_candidates(); each file
    is loaded once per process."""
    errors = []
    for candidate in library_candidates(library):
        is_path = os.sep in candidate
        if is_path and not os.path.isfile(candidate):
            errors.append("%s: no such file" % candidate)
            continue
        key = os.path.realpath(candidate) if is_path else candidate
        with _loaded_lock:
            if key not in _loaded:
                try:
                    _loaded[key] = Library(candidate)
                except RuntimeError as error:
                    where = "" if is_path else " (the loader's path: LD_LIBRARY_PATH, ldconfig)"
                    errors.append(str(error) + where)
                    continue
            return _loaded[key]
    raise RuntimeError("cannot load libVeDuz.so (set VEDUZ_LIBRARY or pass library=PATH):\n  " +
                       "\n  ".join(errors))
