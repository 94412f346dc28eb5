"""The package's type hints, which py.typed offers to type checkers, admit
what its functions take: every path may be a string or a path object."""

import typing
from pathlib import Path

import pytest

import veduz

PATH_PARAMETERS = [
    (veduz.Tracker.__init__, ["library"]),
    (veduz.read_seqinfo, ["path"]),
    (veduz.read_detections, ["path"]),
    (veduz.read_sequence, ["directory"]),
    (veduz.write_results, ["path"]),
    (veduz.evaluate, ["result", "gt", "sequence", "replay"]),
    (veduz.load_properties, ["path", "library"]),
    (veduz.set_log_file, ["path", "library"]),
    (veduz.set_log_stderr, ["library"]),
    (veduz.set_log_logging, ["library"]),
    (veduz.set_property, ["library"]),
    (veduz.version, ["library"]),
]


def admits(hint, value) -> bool:
    members = typing.get_args(hint) if typing.get_origin(hint) is typing.Union else (hint,)
    return any(isinstance(value, typing.get_origin(member) or member) for member in members)


@pytest.mark.parametrize("function, parameters", PATH_PARAMETERS,
                         ids=[function.__qualname__ for function, _ in PATH_PARAMETERS])
def test_every_path_may_be_a_string_or_a_path(function, parameters):
    hints = typing.get_type_hints(function)
    for name in parameters:
        assert admits(hints[name], "seq/det.txt") and admits(hints[name], Path("seq")), name
        assert not admits(hints[name], 1), name
