"""libVeDuzBinding.so, the package's helper (python/native/): found and
loaded once per process, and the frame each tracker hands it.

A numpy call costs 0.15-0.25 us on a frame's few values, and exact records
take about twenty of them; the helper builds the records, calls
MotAlgoProcess and reads the results in one ctypes call instead. Python
checks the arrays' shapes and dtypes and copies them into the frame's input
rows (numpy casts them there), and copies the results out.
"""

import ctypes
import os
import threading
from typing import Dict, List, Optional, Tuple

import numpy as np

from . import _library
from . import _records as rec
from ._results import ARRAY_COLUMNS, RESULT_DTYPE

HELPER_NAME = "libVeDuzBinding.so"
BUNDLED_HELPER = _library.BUNDLED_LIBRARY.parent / HELPER_NAME

# The input forms of VeDuzBinding.h, and the flags a call adds to its form
# when it gives the frame's values.
TLBR, TLWH, CXCYWH, DETS = range(4)
BOX_FORMS = {"tlbr": TLBR, "tlwh": TLWH, "cxcywh": CXCYWH}
NUMBER_GIVEN, TAG_GIVEN = 0x10, 0x20
DET_COLUMNS = 6

# Its statuses, and what each tells the caller.
INVALID_CALL = -1
LABELS_BEYOND_32_BITS = -2
BOXES_NOT_FINITE = -3
SCORES_NOT_FINITE = -4
CLASSES_NOT_FINITE = -5
CLASSES_NOT_WHOLE = -6
PROCESS_FAILED = -7
COUNT_BEYOND_INPUT = -8
ROW_BEYOND_INPUT = -9
TAG_NOT_FINITE = -10
INPUT_ERRORS = {
    LABELS_BEYOND_32_BITS: "labels must fit in 32 bits",
    BOXES_NOT_FINITE: "boxes must be finite numbers (found NaN or infinity)",
    SCORES_NOT_FINITE: "scores must be finite numbers within the float32 range (found NaN or "
                       "infinity)",
    CLASSES_NOT_FINITE: "cls must be finite numbers (found NaN or infinity)",
    CLASSES_NOT_WHOLE: "cls (column 5 of dets) must be whole numbers below 2**31 in magnitude",
}
# Statuses after MotAlgoProcess ran: the frame counts as handed over.
PROCESSED = (COUNT_BEYOND_INPUT, ROW_BEYOND_INPUT)

_CAPACITY = rec.OBJECT_LIST_CAPACITY
_INT32_MAX = 2**31 - 1
_I32, _U64, _VOID_P = ctypes.c_int32, ctypes.c_uint64, ctypes.c_void_p


class BindingObject(ctypes.Structure):
    """VeduzBindingObject: a row of RESULT_DTYPE."""
    _fields_ = [("box", _I32 * 4), ("score", ctypes.c_float), ("label", _I32), ("id", _I32),
                ("index", _I32)]


class Frame(ctypes.Structure):
    """VeduzBindingFrame, in its C layout (not packed)."""
    _fields_ = [
        ("process", _VOID_P),
        ("algo", _VOID_P),
        ("param", _VOID_P),
        ("objects", _VOID_P),
        ("classLabels", _VOID_P),
        ("classLabelCount", _I32),
        ("width", _I32),
        ("height", _I32),
        ("timed", _I32),
        ("frameMicros", ctypes.c_double),
        ("lastNumber", _U64),
        ("givenNumber", _U64),
        ("givenTag", _U64),
        ("boxes", (ctypes.c_double * 4) * _CAPACITY),
        ("scores", ctypes.c_float * _CAPACITY),
        ("classes", ctypes.c_double * _CAPACITY),
        ("dets", (ctypes.c_double * DET_COLUMNS) * _CAPACITY),
        ("trackedCount", _I32),
        ("processCode", _I32),
        ("processNanos", ctypes.c_int64),
        ("results", BindingObject * _CAPACITY),
        ("tracks", (ctypes.c_double * len(ARRAY_COLUMNS)) * _CAPACITY),
    ]


def helper_candidates() -> List[str]:
    """The places searched for the helper, first match wins: $VEDUZ_BINDING,
    the helper in the package (a wheel's), the helper installed beside it
    (cmake --install), then the checkout's build trees (build/host, then
    build/run)."""
    if os.environ.get("VEDUZ_BINDING"):
        return [os.environ["VEDUZ_BINDING"]]
    found = [str(BUNDLED_HELPER)] if BUNDLED_HELPER.is_file() else []
    installed = _library._installed_location("BINDING")
    if installed is not None:
        found.append(str(installed))
    found.extend(str(tree / "python" / "native" / HELPER_NAME)
                 for tree in _library._checkout_build_trees())
    return found


class Helper:
    """The loaded helper with its functions bound."""

    def __init__(self, path: str):
        try:
            cdll = ctypes.CDLL(path)
        except OSError as error:
            raise RuntimeError("cannot load %s: %s" % (path, error)) from None
        self.path = path
        try:
            frame_size = _library._bind(cdll, "veduz_binding_frame_size", _U64, [])
            # Each frame call takes (frame, form, n): a c_void_p and two
            # ints, which ctypes passes as they are; converting through
            # argtypes would cost more than the records' arithmetic.
            self.write = _library._bind(cdll, "veduz_binding_write", _I32, None)
            self.process = _library._bind(cdll, "veduz_binding_process", _I32, None)
            self.track = _library._bind(cdll, "veduz_binding_track", _I32, None)
        except AttributeError as error:
            raise RuntimeError("%s is not %s: %s" % (path, HELPER_NAME, error)) from None
        if frame_size() != ctypes.sizeof(Frame):
            raise RuntimeError("%s was built for another version of the package: its frame "
                               "holds %d bytes, this package's %d" %
                               (path, frame_size(), ctypes.sizeof(Frame)))


_loaded: Dict[str, Helper] = {}
_loaded_lock = threading.Lock()


def load() -> Helper:
    """The helper of helper_candidates(), loaded once per process. There is
    no other way to build the records: without it a Tracker cannot run."""
    errors = []
    for candidate in helper_candidates():
        if not os.path.isfile(candidate):
            errors.append("%s: no such file" % candidate)
            continue
        key = os.path.realpath(candidate)
        with _loaded_lock:
            if key not in _loaded:
                try:
                    _loaded[key] = Helper(candidate)
                except RuntimeError as error:
                    errors.append(str(error))
                    continue
            return _loaded[key]
    if not errors:
        errors.append("not in the package, not installed beside it, no checkout build tree")
    raise RuntimeError("cannot load %s, the package's helper that builds the records (build "
                       "the checkout, install the wheel, or set VEDUZ_BINDING):\n  %s" %
                       (HELPER_NAME, "\n  ".join(errors)))


def _rows(array: np.ndarray) -> Tuple[np.ndarray, ...]:
    # The first n rows of an array, for every n, made once.
    return tuple(array[:n] for n in range(_CAPACITY + 1))


class NativeFrame:
    """One tracker's frame and its rows for the inputs and the results, as
    numpy views. Holds the class map's table while the frame points at it."""

    def __init__(self, process_address: int, algo: int,
                 param: rec.MotProcessParam, limits: Tuple[int, int], frame_micros: float,
                 class_table: Optional[np.ndarray]):
        frame = self.frame = Frame()
        frame.frameMicros = frame_micros
        frame.process = process_address
        frame.algo = algo
        frame.param = ctypes.addressof(param)
        frame.objects = ctypes.cast(param.objects, _VOID_P).value
        self._class_table = class_table
        if class_table is not None:
            frame.classLabels = class_table.ctypes.data
            frame.classLabelCount = len(class_table)
        frame.width, frame.height = limits
        self.pointer = ctypes.c_void_p(ctypes.addressof(frame))

        def view(field: str, dtype, shape) -> np.ndarray:
            return np.ndarray(shape, dtype=dtype, buffer=frame,
                              offset=getattr(Frame, field).offset)

        boxes = view("boxes", np.float64, (_CAPACITY, 4))
        scores = view("scores", np.float32, (_CAPACITY,))
        classes = view("classes", np.float64, (_CAPACITY,))
        # update()'s three arrays and update_array()'s rows, by frame size.
        self.inputs = tuple(zip(_rows(boxes), _rows(scores), _rows(classes)))
        self.dets = _rows(view("dets", np.float64, (_CAPACITY, DET_COLUMNS)))
        # The results, by count: update()'s as bytes of RESULT_DTYPE rows.
        results = view("results", np.uint8, (_CAPACITY * RESULT_DTYPE.itemsize,))
        self.result_bytes = tuple(memoryview(results[:count * RESULT_DTYPE.itemsize])
                                  for count in range(_CAPACITY + 1))
        self.tracks = _rows(view("tracks", np.float64, (_CAPACITY, len(ARRAY_COLUMNS))))


def limits(image_size: Optional[Tuple[int, int]]) -> Tuple[int, int]:
    """What boxes are clipped to: the image, or only the 32-bit range."""
    return image_size if image_size is not None else (_INT32_MAX, _INT32_MAX)
