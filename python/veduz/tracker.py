"""veduz.Tracker: one instance of libVeDuz.so's tracker, driven through its
exported functions exactly as a camera host drives it."""

import ctypes
import threading
import warnings
import weakref
from typing import List, Mapping, Optional, Tuple

import numpy as np

from . import _detections as det
from . import _library
from . import _native
from . import _records as rec
from ._classes import ClassMap
from ._library import PathLike
from ._results import RESULT_DTYPE

_UINT64_LIMIT = 2**64
_KEYPOINT_AREA = slice(rec.OBJECT_WORDS_BYTES, rec.OBJECT_SIZE - 1)
_GIVEN_VALUES = _native.NUMBER_GIVEN | _native.TAG_GIVEN
_BOX_FORMS = _native.BOX_FORMS


def _uint64(name: str, value) -> int:
    if not isinstance(value, (int, np.integer)) or not 0 <= value < _UINT64_LIMIT:
        raise ValueError("%s must be an integer from 0 to 2**64 - 1" % name)
    return int(value)


# Instances whose tracker was collected inside a call of the library, while
# a log record was handled; released after that call.
_deferred: List[Tuple[_library.Library, ctypes.c_void_p, threading.Lock]] = []


def _logged_call(library: _library.Library, function, *args):
    """function(*args), a call into the library. While its log lines go to
    Python's logging, each record is handled inside the call, under the
    library's log lock, and the garbage collector may run there: a tracker it
    collects is released after the call, as MotAlgoDeinit would wait for
    that lock. A Ctrl-C or exit raised by a handler is raised after the call
    too."""
    if library.log_forwarder is None:
        return function(*args)
    state = _library.CALL_STATE
    outer = state.inside
    state.inside = True
    try:
        return function(*args)
    finally:
        state.inside = outer
        if not outer:
            _after_logged_call(state)


def _after_logged_call(state) -> None:
    _release_deferred()
    interrupt, state.interrupt = state.interrupt, None
    if interrupt is not None:
        raise interrupt


def _release(library: _library.Library, handle: ctypes.c_void_p, lock: threading.Lock) -> None:
    if _library.CALL_STATE.inside:
        _deferred.append((library, handle, lock))
        return
    with lock:
        _logged_call(library, library.deinit, ctypes.byref(handle))


def _release_deferred() -> None:
    while _deferred:
        try:
            instance = _deferred.pop()
        except IndexError:  # another thread took the last one
            return
        _release(*instance)


class Tracker:
    """Tracks humans (label 1), cats (2) and dogs (3) frame by frame through
    libVeDuz.so; every other label is passed back untouched.

    library: path of libVeDuz.so; None searches $VEDUZ_LIBRARY, the library
    in this package, the library installed beside it, the checkout's build
    trees, then the loader's path.
    image_size: (width, height) in pixels, each at most 8192. Boxes are
    clipped to it, and the library's frame dump (a host debug switch) gets a
    grey image of that size.
    frame_rate: frames per second, for the default frame tag (the frame's time
    in microseconds, as veduz-replay sets it).
    class_map: a detector's class ids mapped to the library's labels, e.g.
    {0: 1, 15: 2, 16: 3} for COCO's person, cat and dog; the classes it does
    not name are passed back untouched. Results then carry the detector's
    class ids.

    Track identifiers are counted per class by the whole process: two trackers
    alive at once draw from the same counters, so their ids never coincide.
    Use as a context manager or call close(); a forgotten tracker is released
    when it is garbage-collected. A tracker cannot be copied or pickled.
    """

    def __init__(self, library: Optional[PathLike] = None, *,
                 image_size: Optional[Tuple[int, int]] = None, frame_rate: float = 25.0,
                 class_map: Optional[Mapping[int, int]] = None):
        self._library = _library.load(library)
        self._helper = _native.load()
        self._image_size = self._checked_image_size(image_size)
        if not frame_rate > 0 or frame_rate == float("inf"):
            raise ValueError("frame_rate must be a positive number, got %r" % (frame_rate,))
        self._class_map = ClassMap(class_map) if class_map is not None else None
        # Until a frame with detections arrives: whether it has any to track.
        self._watching_classes = True
        self._frame_micros = 1e6 / frame_rate
        self._handle = ctypes.c_void_p()
        # Calls on one instance must not overlap, and ctypes lets go of the
        # interpreter lock during a call: each update holds this lock
        # throughout (other trackers may run at the same time).
        self._lock = threading.Lock()
        init = rec.MotInitParam()
        try:
            code = _logged_call(self._library, self._library.init, ctypes.byref(self._handle),
                                ctypes.byref(init), ctypes.sizeof(rec.MotInitParam))
        finally:
            # An instance made is released with the tracker, even when a Ctrl-C
            # came during the call.
            if self._handle.value:
                self._finalizer = weakref.finalize(self, _release, self._library, self._handle,
                                                   self._lock)
        _library.check("MotAlgoInit", code)
        if not self._handle.value:
            raise RuntimeError("MotAlgoInit returned RC_OK but no instance")
        self._build_records()

    @staticmethod
    def _checked_image_size(image_size) -> Optional[Tuple[int, int]]:
        if image_size is None:
            return None
        width, height = (int(v) for v in image_size)
        if not (0 < width <= rec.MAX_IMAGE_SIDE and 0 < height <= rec.MAX_IMAGE_SIDE):
            raise ValueError("image_size must be two sizes from 1 to %d, got %r" %
                             (rec.MAX_IMAGE_SIDE, image_size))
        return width, height

    def _build_records(self) -> None:
        # The host's records, owned by this tracker and reused every frame.
        raw = np.zeros(ctypes.sizeof(rec.MotObjectList), dtype=np.uint8)
        self._list = rec.MotObjectList.from_buffer(raw)
        objects = raw[rec.OBJECTS_OFFSET:rec.OBJECTS_OFFSET +
                      rec.OBJECT_LIST_CAPACITY * rec.OBJECT_SIZE]
        self._objects = objects.reshape(rec.OBJECT_LIST_CAPACITY, rec.OBJECT_SIZE)
        # The 13 leading words of every record, for the given centres.
        self._fields = np.ndarray((rec.OBJECT_LIST_CAPACITY, rec.OBJECT_WORD_FIELDS),
                                  dtype="<i4", buffer=raw, offset=rec.OBJECTS_OFFSET,
                                  strides=(rec.OBJECT_SIZE, 4))
        width, height = self._image_size or (0, 0)
        self._pixels = np.full(width * height * 3 // 2 + 1, 128, dtype=np.uint8)
        self._image = rec.MotImage(pixelData=self._pixels.ctypes.data, width=width, height=height)
        self._param = rec.MotProcessParam(ibuf=ctypes.pointer(self._image),
                                          objects=ctypes.pointer(self._list))
        table = self._class_map.table if self._class_map is not None else None
        self._native = _native.NativeFrame(self._library.process_address, self._handle.value,
                                           self._param, _native.limits(self._image_size),
                                           self._frame_micros, table)
        # Looked up once: each attribute costs on a call of about 2 us.
        self._frame = self._native.frame
        self._frame_pointer = self._native.pointer
        self._track_call = self._helper.track
        self._inputs, self._dets = self._native.inputs, self._native.dets
        self._result_bytes, self._tracks = self._native.result_bytes, self._native.tracks
        self._keypoints_written = False

    @property
    def library_path(self) -> str:
        """The libVeDuz.so this tracker runs on."""
        return self._library.path

    @property
    def closed(self) -> bool:
        return not self._finalizer.alive

    def _require_open(self) -> None:
        if not self._finalizer.alive:
            raise RuntimeError("the tracker is closed")

    def update(self, boxes, scores, labels, *, box_format: str = "tlbr",
               frame_number: Optional[int] = None, frame_tag: Optional[int] = None,
               keypoints=None, mass_centers=None, head_centers=None) -> np.ndarray:
        """Tracks one frame and returns its objects.

        boxes: N x 4 numbers in pixels, in box_format "tlbr" (left, top,
        right, bottom), "tlwh" or "cxcywh"; clipped to the image and rounded
        to integer corners (halves away from zero). scores: N confidences.
        labels: N integers, 1 human, 2 cat, 3 dog, anything else passed
        through (or the detector's class ids, with class_map). At most 60
        detections; the library tracks at most 15 of each class, the first
        in input order. update([], [], []) is an empty frame.
        frame_number, frame_tag: the host's frame values (log and dump only);
        by default the count of updates since creation or reset, and that
        frame's time in microseconds.
        keypoints: N rows of 168 bytes each (any numeric dtype), carried for
        humans. mass_centers, head_centers: N x 2 (x, y) or N x 3 (x, y,
        score); by default the box centre and, for humans, the point below
        the box's top by an eighth of its height at the centre's x, with the
        detection's score.

        Returns a structured array with one row per returned object, in the
        library's order (others first, then humans, cats, dogs): "box" (left,
        top, right, bottom), "score", "label", "id" (track id, -1 for
        passed-through others) and "index", the row of the input it came from.
        Detections that did not lead to a confirmed track are not returned.
        """
        with self._lock:
            self._require_open()
            boxes, scores, labels = det.frame_arrays(boxes, scores, labels)
            form = _BOX_FORMS.get(box_format)
            if form is None:
                raise ValueError("box_format must be one of %s, got %r" %
                                 (", ".join(_BOX_FORMS), box_format))
            n = len(boxes)
            box_rows, score_rows, class_rows = self._inputs[n]
            box_rows[...] = boxes
            # Cast by numpy straight to the library's float32.
            score_rows[...] = scores
            class_rows[...] = labels
            if keypoints is not None or self._keypoints_written:
                self._set_keypoints(keypoints, n)
            if frame_number is not None or frame_tag is not None:
                form |= self._give_frame_values(frame_number, frame_tag)
            if mass_centers is None and head_centers is None:
                count = self._track(form, n)
            else:
                self._given_centres(form, n, mass_centers, head_centers)
                count = self._track(form, n, self._helper.process)
            # A structured array's copy goes field by field, a copy of its
            # bytes does not.
            return np.frombuffer(bytearray(self._result_bytes[count]), dtype=RESULT_DTYPE)

    def update_array(self, dets, *, frame_number: Optional[int] = None,
                     frame_tag: Optional[int] = None) -> np.ndarray:
        """Tracks one frame given as the common Python trackers take it and
        returns its tracks as they return them.

        dets: N x 6 numbers [x1, y1, x2, y2, conf, cls], boxes in pixels
        (clipped and rounded as by update), cls whole numbers: the labels 1
        human, 2 cat, 3 dog (anything else passed through), or the
        detector's class ids with class_map. frame_number, frame_tag: as for
        update.

        Returns an M x 8 float64 array, one row [x1, y1, x2, y2, id, conf,
        cls, det_ind] per returned object in the library's order: the
        record's integer box, the track id (-1 for passed-through others),
        the confidence as the library holds it (float32), the class and the
        row of dets it came from.
        """
        with self._lock:
            self._require_open()
            dets = det.detection_array(dets)
            n = len(dets)
            self._dets[n][...] = dets
            if self._keypoints_written:
                self._set_keypoints(None, n)
            form = _native.DETS
            if frame_number is not None or frame_tag is not None:
                form |= self._give_frame_values(frame_number, frame_tag)
            return self._tracks[self._track(form, n)].copy()

    def _watch_classes(self) -> None:
        # The first frame with detections says whether any of them is of a
        # tracked class; a detector's class ids without class_map are not.
        self._watching_classes = False
        if self._native.frame.trackedCount:
            return
        if self._class_map is None:
            advice = ("the labels are 1 (human), 2 (cat) and 3 (dog); for a detector's class "
                      "ids pass class_map, e.g. {0: 1, 15: 2, 16: 3} for COCO")
        else:
            advice = "class_map maps only %s" % sorted(self._class_map.mapping)
        warnings.warn("veduz.Tracker: no detection of the first frame is of a tracked class, "
                      "so nothing is tracked (%s)" % advice, stacklevel=4)

    def _set_keypoints(self, keypoints, n: int) -> None:
        objects = self._objects
        if keypoints is not None:
            objects[:n, _KEYPOINT_AREA] = det.keypoint_bytes(keypoints, n)
            self._keypoints_written = True
        elif self._keypoints_written:
            # Returned records carry input keypoints or zeros: while none are
            # given, the areas stay zero once cleared.
            objects[:, _KEYPOINT_AREA] = 0
            self._keypoints_written = False

    def _given_centres(self, form: int, n: int, mass_centers, head_centers) -> None:
        # Written over the computed ones, so the records are written first.
        code = self._helper.write(self._frame_pointer, form & ~_GIVEN_VALUES, n)
        if code != 0:
            raise self._failure(code, form, n)
        if mass_centers is not None:
            det.set_points(self._fields[:n], det.MASS_X, "mass_centers", mass_centers, n)
        if head_centers is not None:
            det.set_points(self._fields[:n], det.HEAD_X, "head_centers", head_centers, n)

    def _track(self, form: int, n: int, call=None) -> int:
        """Builds the n records (unless call is the helper's process alone),
        hands them to MotAlgoProcess and reads the returned ones into the
        frame's results; returns their count."""
        forwarder = self._library.log_forwarder
        if forwarder is None:
            count = (call or self._track_call)(self._frame_pointer, form, n)
        else:
            forwarder.follow_level()
            count = _logged_call(self._library, call or self._track_call, self._frame_pointer,
                                 form, n)
        if count < 0:
            raise self._failure(count, form, n)
        if self._watching_classes and n:
            self._watch_classes()
        return count

    def _failure(self, code: int, form: int, n: int) -> Exception:
        """The error a status of the helper stands for."""
        message = _native.INPUT_ERRORS.get(code)
        if message is not None:
            return ValueError(message)
        if code == _native.PROCESS_FAILED:
            return _library.MotError("MotAlgoProcess", self._frame.processCode)
        if code == _native.COUNT_BEYOND_INPUT:
            return RuntimeError("MotAlgoProcess returned count %d for %d detections" %
                                (self._list.count, n))
        if code == _native.ROW_BEYOND_INPUT:
            return RuntimeError("MotAlgoProcess returned an object whose extra byte names no "
                                "input row of the %d" % n)
        if code == _native.TAG_NOT_FINITE:
            # The default tag's time has overflowed: Python says how.
            frame = self._frame
            number = frame.givenNumber if form & _native.NUMBER_GIVEN else frame.lastNumber + 1
            try:
                int(number * self._frame_micros)
            except (OverflowError, ValueError) as error:
                return error
        return RuntimeError("%s refused the call (status %d)" % (self._helper.path, code))

    def _give_frame_values(self, frame_number, frame_tag) -> int:
        """Sets the given frame values; returns the flags that say which."""
        given = 0
        if frame_number is not None:
            self._frame.givenNumber = _uint64("frame_number", frame_number)
            given |= _native.NUMBER_GIVEN
        if frame_tag is not None:
            self._frame.givenTag = _uint64("frame_tag", frame_tag)
            given |= _native.TAG_GIVEN
        return given

    def reset(self) -> None:
        """Forgets every track; frame numbers restart at 1. The identifier
        counters, shared by the whole process, restart only when no other
        instance of the library exists."""
        with self._lock:
            self._require_open()
            code = _logged_call(self._library, self._reset_instance)
            _library.check("MotAlgoReset", code)

    def _reset_instance(self) -> int:
        code = self._library.reset(self._handle)
        if code == rec.RC_OK:
            self._frame.lastNumber = 0
        return code

    def close(self) -> None:
        """Releases the instance (MotAlgoDeinit); closing again does nothing."""
        self._finalizer()

    def __enter__(self) -> "Tracker":
        self._require_open()
        return self

    def __exit__(self, *exc_info) -> None:
        self.close()

    # A copy would share the library instance (closing one would close the
    # other), and a pickle cannot carry it.
    def __reduce_ex__(self, protocol):
        raise TypeError(_NOT_COPYABLE)

    def __copy__(self):
        raise TypeError(_NOT_COPYABLE)

    def __deepcopy__(self, memo):
        raise TypeError(_NOT_COPYABLE)


_NOT_COPYABLE = ("a veduz.Tracker cannot be copied or pickled: it owns an instance of the "
                 "library; create another Tracker instead")
