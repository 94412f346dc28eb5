"""The library's version, and the controls of the host stand-in that
libVeDuz.so is linked with off the device: system properties (the debug
switches) and where its log goes.

Host only: on a device, properties are the system's and these raise
RuntimeError. The library reads its debug switches (debug log, info-log
off, timing, trace, dump) once, on its first call in the process, so set
them before the first Tracker is created; only the bypass switch is read on
every call.
"""

import os
from typing import Optional, Union

from . import _library

_TRUE_VALUES = {True: "1", False: "0"}


def version(library: Optional[str] = None) -> str:
    """GetVersion() of the library, e.g. "MotAlgo Project V2023.1.3"."""
    return _library.load(library).version().decode("utf-8", "replace")


def set_property(key: str, value: Union[str, int, bool, None], *,
                 library: Optional[str] = None) -> None:
    """Sets one property of the host stand-in (None clears it), for example
    set_property("vendor.camera.vrl.mot.debuglog.enable", True). Booleans
    become "1" and "0". Raises ValueError when the stand-in refuses the key or
    value (a value holds at most 91 characters)."""
    if not isinstance(key, str) or not key:
        raise TypeError("key must be a non-empty string")
    if isinstance(value, bool):
        text = _TRUE_VALUES[value]
    elif value is None or isinstance(value, (str, int)):
        text = None if value is None else str(value)
    else:
        raise TypeError("value must be a string, an integer, a boolean or None")
    setter = _library.load(library).host_control("property_set")
    encoded = None if text is None else text.encode("utf-8")
    if setter(key.encode("utf-8"), encoded) != 0:
        raise ValueError("property refused: %s=%r" % (key, text))


def load_properties(path: "os.PathLike[str]", *, library: Optional[str] = None) -> int:
    """Adds the properties of a file of key=value lines ('#' comments, blank
    lines ignored), as Android's property files; returns how many it read."""
    loader = _library.load(library).host_control("property_load")
    count = loader(os.fsencode(path))
    if count < 0:
        raise FileNotFoundError("cannot read the property file %s" % os.fspath(path))
    return count


def set_log_file(path: Optional["os.PathLike[str]"], *, library: Optional[str] = None) -> None:
    """Appends every later log line of the library to path (None stops)."""
    setter = _library.load(library).host_control("log_file")
    if setter(None if path is None else os.fsencode(path)) != 0:
        raise OSError("cannot write the log file %s" % os.fspath(path))


def set_log_stderr(enabled: bool, *, library: Optional[str] = None) -> None:
    """Turns the copy of each log line on standard error on or off (it is on
    unless $VEDUZ_LOG_STDERR is 0; the library logs every tracked object at
    level I unless vendor.camera.vrl.mot.logi.disable is set)."""
    _library.load(library).host_control("log_stderr")(1 if enabled else 0)
