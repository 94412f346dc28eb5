"""The binding's helper, libVeDuzBinding.so: what its statuses become for
the caller, how it is found, and that a tracker cannot run without it."""

import ctypes
import os
import shutil
import subprocess
import sys
from pathlib import Path

import numpy as np
import pytest

import veduz
from conftest import Recorder
from veduz import _native
from veduz import _records as rec

BOXES = [[10, 10, 50, 90], [100, 10, 140, 90]]


def returning(code=rec.RC_OK, count=None, extra=None):
    """A stand-in's answer: a result code, and optionally a count or the
    first record's extra byte of its own."""
    def answer(tracker):
        if count is not None:
            tracker._list.count = count(tracker._list.count)
        if extra is not None:
            tracker._objects[0, rec.OBJECT_SIZE - 1] = extra(tracker._list.count)
        return code
    return answer


@pytest.mark.parametrize("answer, error, message", [
    (returning(code=-(2**31) + 7), veduz.MotError,
     r"^MotAlgoProcess returned RC_InvalidArgument \(0x80000007\)$"),
    (returning(code=1), veduz.MotError, r"^MotAlgoProcess returned RC_NG \(0x00000001\)$"),
    (returning(count=lambda n: n + 1), RuntimeError,
     "^MotAlgoProcess returned count 3 for 2 detections$"),
    (returning(count=lambda n: -1), RuntimeError,
     "^MotAlgoProcess returned count -1 for 2 detections$"),
    (returning(extra=lambda n: n), RuntimeError, "extra byte names no input row of the 2$"),
    (returning(extra=lambda n: 255), RuntimeError, "extra byte names no input row of the 2$"),
])
@pytest.mark.parametrize("form", ["arrays", "dets"])
def test_what_the_library_returns_wrongly_is_an_error_and_the_tracker_goes_on(answer, error,
                                                                              message, form):
    with veduz.Tracker() as tracker:
        recorder = Recorder(tracker, answer)
        with pytest.raises(error, match=message):
            if form == "arrays":
                tracker.update(BOXES, [0.9, 0.8], [1, 1])
            else:
                tracker.update_array(np.column_stack([BOXES, [0.9, 0.8], [1, 1]]))
        recorder.restore()
        assert len(tracker.update(BOXES, [0.9, 0.8], [1, 1])) == 2


def test_a_frame_the_library_refused_is_not_counted(tracker):
    recorder = Recorder(tracker, returning(code=rec.RC_NG))
    with pytest.raises(veduz.MotError):
        tracker.update(BOXES, [0.9, 0.8], [1, 1])
    recorder.restore()
    tracker.update(BOXES, [0.9, 0.8], [1, 1])
    assert len(recorder.handed) == 1 and tracker._param.frameNumber == 1


def test_the_helper_is_named_when_it_is_not_there(monkeypatch, tmp_path):
    monkeypatch.setenv("VEDUZ_BINDING", str(tmp_path / "none.so"))
    with pytest.raises(RuntimeError, match="cannot load libVeDuzBinding.so, the package's helper"
                       ".*\n  .*none.so: no such file"):
        veduz.Tracker()


def test_a_file_that_is_not_the_helper_is_refused(tracker):
    with pytest.raises(RuntimeError, match="is not libVeDuzBinding.so: .*veduz_binding"):
        _native.Helper(tracker.library_path)


def test_the_results_have_the_layout_the_helper_writes():
    fields = [name for name, _ in _native.BindingObject._fields_]
    assert list(veduz.RESULT_DTYPE.names) == fields
    assert [veduz.RESULT_DTYPE.fields[name][1] for name in fields] == \
        [getattr(_native.BindingObject, name).offset for name in fields]
    assert veduz.RESULT_DTYPE.itemsize == ctypes.sizeof(_native.BindingObject)


def test_an_installed_copy_without_the_helper_says_where_it_looked(tmp_path):
    # Outside a checkout, with the library given but no helper in the package.
    site = tmp_path / "site-packages"
    shutil.copytree(Path(veduz.__file__).parent, site / "veduz",
                    ignore=shutil.ignore_patterns("__pycache__", "_installed.py", "lib"))
    with veduz.Tracker() as tracker:
        library = tracker.library_path
    environment = {key: value for key, value in os.environ.items() if key != "VEDUZ_BINDING"}
    environment.update(PYTHONPATH=str(site), VEDUZ_LIBRARY=library)
    done = subprocess.run([sys.executable, "-c", "import veduz; veduz.Tracker()"],
                          env=environment, cwd=str(tmp_path), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, text=True)
    assert done.stderr.strip().splitlines()[-2:] == [
        "RuntimeError: cannot load libVeDuzBinding.so, the package's helper that builds the "
        "records (build the checkout, install the wheel, or set VEDUZ_BINDING):",
        "  not in the package, not installed beside it, no checkout build tree"]
