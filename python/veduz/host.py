"""The library's version, and the controls of the host stand-in that
libVeDuz.so is linked with off the device: system properties (the debug
switches) and where its log lines go.

Host only: on a device, properties and the log are the system's and these
raise RuntimeError. The library reads its debug switches (debug log,
info-log off, timing, trace, dump) once, on its first call in the process,
so set them before the first Tracker is created; only the bypass switch is
read on every call.

In Python the library's log lines go nowhere unless asked for (standard
error, a file, Python's logging); with nowhere to go a line is not even
formatted.
"""

import logging
import os
import sys
from typing import Optional, Union

from . import _library
from ._library import PathLike

_TRUE_VALUES = {True: "1", False: "0"}

# The platform's log priorities as Python's logging levels.
LOG_LEVELS = {2: logging.DEBUG, 3: logging.DEBUG, 4: logging.INFO, 5: logging.WARNING,
              6: logging.ERROR, 7: logging.CRITICAL}
_LIBRARY_LOGGER = "veduz"


def version(library: Optional[PathLike] = None) -> str:
    """GetVersion() of the library, e.g. "MotAlgo Project V2023.1.3"."""
    return _library.load(library).version().decode("utf-8", "replace")


def set_property(key: str, value: Union[str, int, bool, None], *,
                 library: Optional[PathLike] = None) -> None:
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


def load_properties(path: PathLike, *, library: Optional[PathLike] = None) -> int:
    """Adds the properties of a file of key=value lines ('#' comments, blank
    lines ignored), as Android's property files; returns how many it read."""
    loader = _library.load(library).host_control("property_load")
    count = loader(os.fsencode(path))
    if count < 0:
        raise FileNotFoundError("cannot read the property file %s" % os.fspath(path))
    return count


def set_log_file(path: Optional[PathLike], *, library: Optional[PathLike] = None) -> None:
    """Appends every later log line of the library to path (None stops)."""
    setter = _library.load(library).host_control("log_file")
    if setter(None if path is None else os.fsencode(path)) != 0:
        raise OSError("cannot write the log file %s" % os.fspath(path))


def set_log_stderr(enabled: bool, *, library: Optional[PathLike] = None) -> None:
    """Turns the copy of each log line on standard error on or off (off in
    Python unless $VEDUZ_LOG_STDERR is 1; the library logs every tracked
    person at level I unless vendor.camera.vrl.mot.logi.disable is set)."""
    _library.load(library).host_control("log_stderr")(1 if enabled else 0)


def set_log_logging(enabled: bool = True, *, library: Optional[PathLike] = None) -> None:
    """Sends the library's log lines to Python's logging (or stops): the
    logger "veduz" handles each as a record named by the line's tag (e.g.
    "VRL.VeDuz.CMotAlgo") at the level of its priority (D DEBUG, I INFO,
    W WARNING, E ERROR). Lines below the logger's effective level are not
    formatted; each update follows a change of that level. A record is
    handled on the thread of the call that logged it, inside the library:
    a handler must not call the package."""
    loaded = _library.load(library)
    sink = loaded.host_control("log_sink")
    if enabled:
        if loaded.log_forwarder is None:
            forwarder = _LogForwarder(loaded.host_control("log_sink_priority"))
            forwarder.follow_level()
            sink(forwarder.callback, None)
            loaded.log_forwarder = forwarder
            _keep_interrupts(forwarder)
    elif loaded.log_forwarder is not None:
        sink(_library.LOG_SINK(), None)
        loaded.log_forwarder = None


def _keep_interrupts(forwarder: "_LogForwarder") -> None:
    """An exception leaving the sink is reported to sys.unraisablehook and
    dropped by ctypes, a Ctrl-C too, wherever in the handling it came: this
    hook keeps a Ctrl-C or exit for the tracker to raise once the library
    call has returned, and passes the rest on."""
    previous = sys.unraisablehook

    def hook(unraisable) -> None:
        if unraisable.object == forwarder.callback_function and \
                not issubclass(unraisable.exc_type, Exception):
            _library.CALL_STATE.interrupt = unraisable.exc_value
            return
        previous(unraisable)

    sys.unraisablehook = hook


def _lowest_priority(level: int) -> int:
    """The lowest priority whose lines a logger of this level handles (8,
    above every priority, when none)."""
    handled = [priority for priority, mapped in LOG_LEVELS.items() if mapped >= level]
    return min(handled) if handled else max(LOG_LEVELS) + 1


class _LogForwarder:
    """The stand-in's sink, handing each line to the logger "veduz"."""

    def __init__(self, set_lowest_priority):
        self._logger = logging.getLogger(_LIBRARY_LOGGER)
        self._set_lowest_priority = set_lowest_priority
        self._level = None
        # Held here: the stand-in keeps only the function's address.
        self.callback_function = self._handle
        self.callback = _library.LOG_SINK(self.callback_function)

    def follow_level(self) -> None:
        """Tells the stand-in the lowest priority the logger now handles."""
        level = self._logger.getEffectiveLevel()
        if level != self._level:
            self._level = level
            self._set_lowest_priority(_lowest_priority(level))

    def _handle(self, priority: int, tag: bytes, text: bytes, user) -> None:
        level = LOG_LEVELS.get(priority, logging.INFO)
        logger = self._logger
        if not logger.isEnabledFor(level):
            return
        message = text.decode("utf-8", "replace").rstrip("\n")
        record = logger.makeRecord(tag.decode("utf-8", "replace"), level, _library.LIBRARY_NAME,
                                   0, message, None, None)
        logger.handle(record)
